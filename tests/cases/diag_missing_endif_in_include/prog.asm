; an IF left open in an INCLUDE file: the note points at it
        ORG     $4000
        INCLUDE (part.inc)
        RTN
