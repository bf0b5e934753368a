; ELSE takes no operand
        ORG     $4000
        IF      1
        DB      1
        ELSE    1
        ENDIF
