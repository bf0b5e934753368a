        ORG     $3800
        RTN
