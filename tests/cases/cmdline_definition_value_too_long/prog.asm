; a definition value of 17 characters is refused
        ORG     $4000
        LIA     1
        RTN
