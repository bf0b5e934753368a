; LIA 4 cycles and CALL 8, then the break at SUB, before INCA. The
; return address 4005 is on the stack: 05 in cell 58, 40 in 59.
        ORG     $4000
        LIA     5
        CALL    SUB
        RTN
SUB:    INCA
        RTN
