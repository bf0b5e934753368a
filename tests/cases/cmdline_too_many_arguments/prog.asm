; fifteen further arguments are refused even when each is a switch
        ORG     $4000
        LIA     1
        RTN
