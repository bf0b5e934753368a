; an empty raw file adds no bytes: only the INCBIN line itself is listed
        ORG     $4000
        INCBIN  (empty.bin)
        DB      $EE
