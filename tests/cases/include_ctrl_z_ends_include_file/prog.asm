; Ctrl-Z in an INCLUDE file ends its line, which is assembled, and the file
        ORG     $4000
        INCLUDE (part.inc)
        RTN
