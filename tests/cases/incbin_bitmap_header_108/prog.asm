; a bitmap with a 108-byte info header is refused
        ORG     $4000
        INCBIN  (v4.bmp)
