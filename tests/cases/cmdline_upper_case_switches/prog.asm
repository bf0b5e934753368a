; the upper-case switches work: /HEX /TAB /B /P give a tab listing and PBF
        ORG     $4000
        LIA     1
        RTN
