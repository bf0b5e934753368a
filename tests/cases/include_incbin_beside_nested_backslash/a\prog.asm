        ORG     $4000
        INCLUDE (lib\x.inc)
        RTN
