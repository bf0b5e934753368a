        ORG     $4000
        LIA     1
        RTN
