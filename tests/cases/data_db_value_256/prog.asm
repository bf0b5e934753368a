; a DB value must fit in one byte
        ORG     $4000
        DB      255,256
