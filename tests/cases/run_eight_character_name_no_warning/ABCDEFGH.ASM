; eight characters before the dot draw no warning
        ORG     $4000
        LIA     1
        RTN
