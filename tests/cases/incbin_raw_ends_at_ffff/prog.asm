; a raw file may end exactly at address FFFF
        ORG     $FF00
        INCBIN  (page.bin)
