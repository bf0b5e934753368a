; calls the calculator of examples/calc.asm twice, as a program would
        INCLUDE (examples/calc.asm)
        ORG     $8100
TWICE:  CALL    MAIN            ; 009999 + 000001 = 010000
        CALL    MAIN            ; 010000 + 000001 = 010001
        RTN
