; fourteen definitions are accepted and bound; 0x and 0X values are hexadecimal
        ORG     $4000
        LIA     V9
        LIA     V13
        LIA     V14
        RTN
