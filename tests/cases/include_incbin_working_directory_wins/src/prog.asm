; a name that opens in the working directory is taken from there, not from beside the source
        ORG     $4000
        INCLUDE (part.inc)
        INCBIN  (data.bin)
