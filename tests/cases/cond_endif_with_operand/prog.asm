; ENDIF takes no operand
        ORG     $4000
        IF      1
        ENDIF   X
