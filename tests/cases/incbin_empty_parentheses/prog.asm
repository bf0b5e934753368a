; INCBIN () names no file
        ORG     $4000
        INCBIN  ()
