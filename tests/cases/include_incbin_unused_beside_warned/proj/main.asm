; names opened in the working directory while another file of the name stands beside the line's file are warned about, once each
        ORG     $4000
        INCLUDE (sub/lib.inc)
        INCBIN  (side.bin)
        INCBIN  (only.bin)
        RTN
