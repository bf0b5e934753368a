; an INCLUDE file that cannot be opened
        ORG     $4000
        INCLUDE (nothere.inc)
        RTN
