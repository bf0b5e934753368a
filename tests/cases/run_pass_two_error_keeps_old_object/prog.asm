; a failure in pass 2 leaves the object of an earlier run as it was
        ORG     $4000
        LIA     NOWHERE
        RTN
