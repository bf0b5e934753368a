; Ctrl-Z ends a line of the main source; at the start of a line it ends the file
        ORG     $4000
        LIA     1        LIA     2
        RTN
        LIA     3
