; EJECT starts a new page right after its own line
        ORG     $4000
        RTN
        EJECT
        RTN
