; data may end exactly at address FFFF; the location counter wraps to 0
        ORG     $FFFE
        DB      1,2
