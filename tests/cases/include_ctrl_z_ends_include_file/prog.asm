; Ctrl-Z in an INCLUDE file ends that file and drops the text before it
        ORG     $4000
        INCLUDE (part.inc)
        RTN
