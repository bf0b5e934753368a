; comment column in the plain layout
        ORG     $4000
HERE:   ; label only
        RTN     ; no operand
        LIA     1+1+1+1+1+1+1+1+1+1+1 ; W=29
        LIA     1+1+1+1+1+1+1+1+1+1+10 ; W=30
        DW      $1234, 5 ; two fields
