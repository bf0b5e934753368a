        ORG     $4000
        HALT
        RTN
