; DL with an odd number of items fails at the unpaired last one
        ORG     $4000
        DL      1,2,3
