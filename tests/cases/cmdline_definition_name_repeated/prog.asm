; a name defined twice on the command line is refused at the second
        ORG     $4000
        LIA     1
        RTN
