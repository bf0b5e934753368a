        ORG     $3800
        LIP     $5F         ; port C's cell
        ORIM    $01         ; bit 0: the display on
        OUTC
        LIDP    $6000       ; character 0, column 0
        LIA     $7F
        STD
        LIDL    $01
        LIA     $08
        STD
        LIDL    $02
        STD
        LIDL    $03
        STD
        LIDL    $04
        LIA     $7F
        STD
        LIDP    $603D       ; bit 5: RUN
        ORID    $20
        RTN
