; DW stores words high byte first; DL stores a byte and a word per pair
        ORG     $4000
        DW      $1234,5
        DW      'AB'
        DW      -1
        DL      'A',$1234
        DL      1,$100,2,$200
