; the byte of a DL pair takes a string of one character only
        ORG     $4000
        DL      'AB',1
