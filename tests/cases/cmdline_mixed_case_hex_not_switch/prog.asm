; /Hex is no switch and has no =, so it is refused
        ORG     $4000
        LIA     1
        RTN
