; an error on the fifth line is reported as line 5
        ORG     $4000
        LIA     1
        RTN
        XYZ
        RTN
