; DB with nothing between its quotes is refused
        ORG     $4000
        DB      1,''
