        ORG     $4000
        INCLUDE (part.inc)
