        ORG     $4000
        LIA     N+M
        RTN
