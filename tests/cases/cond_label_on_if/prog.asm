; a label on an IF line is refused
        ORG     $4000
LBL:    IF      1
        DB      1
        ENDIF
