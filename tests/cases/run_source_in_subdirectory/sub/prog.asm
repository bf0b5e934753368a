; the listing and object lie beside a source in a subdirectory
        ORG     $4000
        LIA     1
        RTN
