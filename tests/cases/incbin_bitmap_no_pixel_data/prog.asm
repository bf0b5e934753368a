; a bitmap whose file size is not above its pixel offset is refused
        ORG     $4000
        INCBIN  (nodata.bmp)
