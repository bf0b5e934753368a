; a label defined twice stops pass 1: the listing holds just the failing line and the error line
        ORG     $4000
TOP:    RTN
TOP:    RTN     ; again
