; WAIT $FF (6+255 = 261 cycles) and JRM (7): 268 cycles a pass. After
; 373134 passes the total is 99999912; the next WAIT reaches 100000173,
; the first boundary at or past the default limit of 100000000.
        ORG     $4000
HERE:   WAIT    $FF
        JRM     HERE
