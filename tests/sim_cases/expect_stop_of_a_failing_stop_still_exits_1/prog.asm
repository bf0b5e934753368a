; The check holds, but an unloaded stop is no success.
        ORG     $4000
        LIA     1
