; INCLUDE and INCBIN names not found in the working directory are tried beside the source
        ORG     $4000
        INCLUDE (part.inc)
        INCBIN  (data.bin)
        RTN
