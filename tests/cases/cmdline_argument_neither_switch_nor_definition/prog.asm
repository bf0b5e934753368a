; a source for the command-line cases
        ORG     $4000
        RTN
