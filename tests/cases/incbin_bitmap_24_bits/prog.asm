; a bitmap with 24 bits per dot is refused
        ORG     $4000
        INCBIN  (truecolor.bmp)
