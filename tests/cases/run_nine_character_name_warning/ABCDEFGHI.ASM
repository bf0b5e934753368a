; nine characters before the dot draw the warning
        ORG     $4000
        LIA     1
        RTN
