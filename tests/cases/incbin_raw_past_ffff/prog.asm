; a raw file running past address FFFF is refused
        ORG     $FF00
        INCBIN  (big.bin)
