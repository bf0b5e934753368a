        ORG     $3800
        JP      $8000
