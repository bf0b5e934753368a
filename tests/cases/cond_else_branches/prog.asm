; IF 1 keeps the block before ELSE, IF 0 the block after it
        ORG     $4000
        IF      1
        DB      1
        ELSE
        DB      2
        ENDIF
        IF      0
        DB      3
        ELSE
        DB      4
        ENDIF
