        ORG     $3800
        CALL    $8100
        RTN
