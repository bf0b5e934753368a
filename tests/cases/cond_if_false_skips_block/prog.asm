; IF 0 skips its block: the IF and ENDIF lines are listed, the block is not
        ORG     $4000
        IF      0
        DB      $AA
        ENDIF
        DB      $BB
