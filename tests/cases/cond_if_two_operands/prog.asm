; IF takes exactly one operand
        ORG     $4000
        IF      1,2
        ENDIF
