; tab layout: a label of 7 characters gets no tab, one of 6 does
        ORG     $4000
SEVEN_7: RTN
SIX_66: RTN
