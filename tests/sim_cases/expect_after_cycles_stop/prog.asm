        ORG     $4000
HERE:   JRM     HERE
