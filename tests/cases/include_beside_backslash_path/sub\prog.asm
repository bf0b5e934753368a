; a backslash ends the directory part of the source path for the second look-up too
        ORG     $4000
        INCLUDE (part.inc)
