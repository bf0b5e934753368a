; comment column in the tab layout
        ORG     $4000
HERE:   ; label only
        RTN     ; no operand
        LIA     1+1+1+1+1+1+1+1+1+1+10 ; W=30
        LIA     1+1+1+1+1+1+1+1+1+1+1+1 ; W=31
        LIA     1+1+1+1+1+1+1+1+1+1+1+10 ; W=32
