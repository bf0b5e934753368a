; an INCLUDE name found neither in the working directory nor beside the source
        ORG     $4000
        INCLUDE (gone.inc)
