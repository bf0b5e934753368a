; any non-zero IF operand is true: $100 and -1 are, 1-1 is not, X=5 compares
X       EQU     5
        ORG     $4000
        IF      $100
        DB      1
        ENDIF
        IF      -1
        DB      2
        ENDIF
        IF      1-1
        DB      3
        ENDIF
        IF      X=5
        DB      4
        ENDIF
        IF      X=6
        DB      5
        ENDIF
