; INCBIN needs an operand
        ORG     $4000
        INCBIN
