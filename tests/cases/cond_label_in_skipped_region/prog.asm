; a label inside a skipped block is never defined
        ORG     $4000
        IF      0
HIDDEN: DB      1
        ENDIF
        DW      HIDDEN
