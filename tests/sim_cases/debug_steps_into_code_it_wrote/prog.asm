        ORG     $4000
        LIDP    PATCH           ; the byte after the JP, loaded by nothing
        LIA     $37             ; RTN
        STD
        JP      PATCH
PATCH:
