; data running past address FFFF is refused
        ORG     $FFFE
        DB      1,2,3
