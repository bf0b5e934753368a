; A and a are two definitions; FLAG=flag is no self-reference
        ORG     $4000
flag    EQU     3
        LIA     A
        LIA     a
        LIA     FLAG
