; a second ELSE in one block turns the choice over again
        ORG     $4000
        IF      1
        DB      1
        ELSE
        DB      2
        ELSE
        DB      3
        ENDIF
