; nested INCLUDE files and their INCBIN files are found beside the file that names them
        ORG     $4000
        INCLUDE (lib/a.inc)
        RTN
