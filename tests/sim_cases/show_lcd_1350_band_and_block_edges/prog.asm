        ORG     $6000
        LIDP    $701E       ; block 0, rows 16-23, column 0
        LIA     $81         ; rows 16 and 23
        STD
        LIDP    $787B       ; block 4 (x 120-149), rows 24-31, column 29: x=149
        LIA     $80         ; row 31
        STD
        LIDP    $783C       ; the symbols
        LIA     $11         ; SHIFT and RUN
        STD
        RTN
