        ORG     $4000
        LIA     NOWHERE
