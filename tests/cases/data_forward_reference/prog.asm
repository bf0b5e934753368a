; DB and DW items may use symbols defined further down
        ORG     $4000
        DB      COUNT,COUNT+1
        DW      LAST
LAST:   DB      COUNT
COUNT   EQU     $12
