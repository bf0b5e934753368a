        ORG     $4000
        LIIH    5
        RTN
