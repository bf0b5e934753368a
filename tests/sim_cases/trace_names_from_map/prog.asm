        ORG     $8000
ROMOUT  EQU     $1234
EXIT    EQU     $8008           ; the address of DONE, named first
MAIN:   CALL    SUB
        CAL     ROMOUT
        JRP     DONE
        INCA
DONE:   RTN
SUB:    LIA     7
        RTN
