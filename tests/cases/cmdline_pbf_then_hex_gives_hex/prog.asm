; of several format switches the last counts: /p then /hex gives HEX
        ORG     $4000
        LIA     1
        RTN
