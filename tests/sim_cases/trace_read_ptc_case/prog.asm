        ORG     $4000
        READ
        DB      $42
        PTC     2,BACK
        CASE
        DL      $41,BACK
        DL      $42,TWO
        DW      BACK
TWO:    INCB
        RTN
BACK:   RTN
