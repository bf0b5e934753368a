; LINE: counts the lines of the INCLUDE file that failed
        ORG     $4000
        INCLUDE (ok.inc)
        RTN
        INCLUDE (bad.inc)
        RTN
