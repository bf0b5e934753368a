; an error in a nested INCLUDE file names that file, as found beside its includer
        ORG     $4000
        INCLUDE (lib/outer.inc)
        RTN
