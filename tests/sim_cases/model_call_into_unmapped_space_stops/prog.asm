        ORG     $3800
        CALL    $5000
        RTN
