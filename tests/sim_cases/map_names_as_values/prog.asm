        ORG     $8000
BUF:    DB      1,2,3,4
GO:     LIDP    BUF
        LDD
        CALL    HELPER
        RTN
HELPER  EQU     $1000
