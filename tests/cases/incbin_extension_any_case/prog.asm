; a name ending in .bmp in any case is converted; .bmp.bin and no dot are raw
        ORG     $4000
        INCBIN  (pic.Bmp)
        INCBIN  (logo.bmp.bin)
        INCBIN  (rawdata)
