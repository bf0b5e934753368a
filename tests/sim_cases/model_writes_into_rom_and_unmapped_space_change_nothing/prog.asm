        ORG     $3800
        LIDP    $8000       ; system ROM of the 1401, poked with AA
        LIA     $55
        STD                 ; ignored
        LIDP    $2000       ; unmapped
        STD                 ; ignored
        LIDP    $4000       ; RAM
        STD
        LIDP    $8000
        LDD                 ; AA, the ROM's byte
        EXAB
        LIDP    $2000
        LDD                 ; 00: nothing is there, not even the poked 11
        RTN
