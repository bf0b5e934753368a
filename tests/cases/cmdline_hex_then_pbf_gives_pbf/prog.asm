; of several format switches the last counts: /hex then /p gives PBF
        ORG     $4000
        LIA     1
        RTN
