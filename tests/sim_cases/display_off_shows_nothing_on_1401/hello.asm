        ORG     $3800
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
