        ORG     $4000
        RTN
