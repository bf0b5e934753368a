; a definition whose name equals its value is refused
        ORG     $4000
        LIA     1
        RTN
