; an INCLUDE name must stand in parentheses
        ORG     $4000
        INCLUDE part.inc
        RTN
