; a height that is no multiple of 8 fills the last band only as far as the size allows
        ORG     $4000
        INCBIN  (band.bmp)
