; a forward symbol of 256 or more in DB fails once pass 2 knows its value
        ORG     $4000
        DB      1,BIG
BIG     EQU     $100
