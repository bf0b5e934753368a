; INCLUDE () names no file
        ORG     $4000
        INCLUDE ()
        RTN
