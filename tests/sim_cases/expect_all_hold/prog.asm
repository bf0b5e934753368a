        ORG     $4000
        LIA     5
        LIDP    $8000
        STD
        RTN
