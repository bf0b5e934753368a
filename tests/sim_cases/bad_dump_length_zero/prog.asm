        ORG     $4000
        INCA
        RTN
