; STD stores 16 over itself; the note names the STD that ran.
; LIDP 8, LIA 4, STD 2.
        ORG     $4000
        LIDP    HERE
        LIA     $16
HERE:   STD
