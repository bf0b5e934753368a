; a binary file that cannot be opened is named before the error line
        ORG     $4000
        INCBIN  (nothere.bin)
