; byte cells: a 4-byte line, DS 10 over three lines, an ORG gap without cells
        ORG     $4000
        PTC     3,$1234
        DS      10
        ORG     $4010
        LIA     $41
