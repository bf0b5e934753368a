; The RTN at 5000 comes from --poke: JP 6 cycles, RTN 4.
        ORG     $4000
        JP      $5000
