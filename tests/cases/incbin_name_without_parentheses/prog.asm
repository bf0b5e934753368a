; the INCBIN file name must stand in parentheses, even if the file exists
        ORG     $4000
        INCBIN  x.bin
