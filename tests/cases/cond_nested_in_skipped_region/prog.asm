; a block nested in a skipped region stays skipped, its ELSE included
        ORG     $4000
        IF      0
        IF      1
        DB      1
        ELSE
        DB      5
        ENDIF
        DB      2
        ELSE
        DB      3
        ENDIF
