; an IF left open is reported one line past the end of the source
        ORG     $4000
        IF      1
        DB      1
