; a 16x16 bitmap with a 40-byte header becomes two bands of 16 column bytes
        ORG     $4000
        INCBIN  (dots.bmp)
