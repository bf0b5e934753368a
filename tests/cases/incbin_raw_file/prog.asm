; INCBIN copies a raw file byte for byte and lists its bytes as DB lines
        ORG     $4000
LOGO:   INCBIN  (logo.bin)
        DB      $EE
