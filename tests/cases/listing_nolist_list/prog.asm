; NOLIST hides its own line and the lines up to LIST; an EJECT seen meanwhile breaks after LIST
        ORG     $4000
        RTN
        NOLIST
        LIA     1
        EJECT
        LIA     2
        LIST
        RTN
