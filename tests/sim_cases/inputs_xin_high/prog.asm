        ORG     $4000
        INA
        LP      $10
        EXAM
        INB
        TEST    $08
        LII     3
        LP      $20
        CUP
        RTN
