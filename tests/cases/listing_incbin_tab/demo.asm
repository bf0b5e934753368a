; INCBIN of six raw bytes is listed with DB continuation lines
        ORG     $4000
TOP:    LIA     16      ; load
        JRNZM   TOP
        DB      1,2,3,4,5
        CAL     $1234
; logo follows
        INCBIN  (logo.bin)
