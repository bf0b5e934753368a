; blanks removed between letters or digits are warned about, the first of each assembled line
        ORG     $4000
        LIA     1 0
        IF      0
        LIA     2 3
        ENDIF
        INCLUDE (part.inc)
        RTN
