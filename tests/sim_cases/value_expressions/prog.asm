        ORG     $8000
BUF:    DB      1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16
GO:     LIDP    RESULT
        LIA     42
        STD
        RTN
RESULT: DB      0,0
