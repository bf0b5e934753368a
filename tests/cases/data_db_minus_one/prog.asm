; DB -1 is 65535, which does not fit in one byte
        ORG     $4000
        DB      -1
