; a relative jump out of reach stops pass 2 with 18; the line is shown with the cells made so far
        ORG     $4000
TOP:    LIA     16      ; load
        JRNZM   FAR
        DB      1,2,3,4,5
        CAL     $1234
FAR     EQU     $3000
