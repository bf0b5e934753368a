; /b writes the raw object with the extension .bin
        ORG     $4000
        LIA     1
        RTN
