        ORG     $4000
        LIDP    STORE
        LIA     $37
STORE:  STD
        RTN
