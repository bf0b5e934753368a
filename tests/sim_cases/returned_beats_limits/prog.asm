        ORG     $4000
        NOPW
        RTN
