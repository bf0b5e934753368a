; a definition name and value of 16 characters each are accepted
        ORG     $4000
        LIA     ABCDEFGHIJKLMNOP
        RTN
