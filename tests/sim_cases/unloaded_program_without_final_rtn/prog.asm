; No RTN at the end: the byte after INCA was never loaded.
        ORG     $4000
        LIA     1
        INCA
