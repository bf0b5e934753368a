        ORG     $4000
        JP      THERE
        NOPW
THERE:  LIIH    5
