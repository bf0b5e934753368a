; a bitmap file shorter than 62 bytes is refused, though its headers are complete
        ORG     $4000
        INCBIN  (tiny.bmp)
