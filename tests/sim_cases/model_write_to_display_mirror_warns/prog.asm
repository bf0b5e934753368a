        ORG     $3800
        LIDP    $7010
        LIA     $7F
        STD
        RTN
