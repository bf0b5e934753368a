        ORG     $4000
        LIA     1
        HALT
        LIA     2
