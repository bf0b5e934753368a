; the last line of the main source is assembled without a line feed
        ORG     $4000
        LIA     1
        RTN