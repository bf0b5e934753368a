; a bitmap with a 12-byte header and 3-byte palette entries is converted too
        ORG     $4000
        INCBIN  (DIAG.BMP)
