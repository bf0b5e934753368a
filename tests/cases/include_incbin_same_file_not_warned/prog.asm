; run from its own directory the names beside the source are the files of the working directory themselves: no warning
        ORG     $4000
        INCLUDE (part.inc)
        INCBIN  (data.bin)
