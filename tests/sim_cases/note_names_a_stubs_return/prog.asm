; CALL 8 cycles, the stub's return 4; it returns to the illegal byte.
        ORG     $4000
        CALL    $5000
        DB      $16
