        ORG     $4000
        CALL    $1234
