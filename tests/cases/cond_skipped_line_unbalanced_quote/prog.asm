; lines of a skipped block are still tokenized: an open quote stops the run
        ORG     $4000
        IF      0
        DB      'abc
        ENDIF
