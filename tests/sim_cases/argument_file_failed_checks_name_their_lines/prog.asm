        ORG     $4000
MAIN:   INCA
        RTN
