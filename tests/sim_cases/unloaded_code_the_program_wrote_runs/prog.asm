; The program stores an RTN at 5000 and runs it:
; LIA 4, LIDP 8, STD 2, JP 6, RTN 4.
        ORG     $4000
        LIA     $37
        LIDP    $5000
        STD
        JP      $5000
