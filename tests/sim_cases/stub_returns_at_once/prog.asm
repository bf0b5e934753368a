        ORG     $4000
        CAL     $1234
        RTN
