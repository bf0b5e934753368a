; ELSE with no open IF block
        ORG     $4000
        DB      1
        ELSE
        ENDIF
