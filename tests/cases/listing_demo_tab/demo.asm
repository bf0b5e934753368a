; demo
        ORG     $4000
TOP:    LIA     16      ; load
        JRNZM   TOP
        DB      1,2,3,4,5
        CAL     $1234
