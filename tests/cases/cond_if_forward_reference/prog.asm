; an IF operand may only use symbols defined on earlier lines
        ORG     $4000
        IF      LATER
        DB      1
        ENDIF
LATER:  DB      2
