; JRM taken: 7 cycles a step.
        ORG     $4000
HERE:   JRM     HERE
