; an INCLUDE file whose unterminated last line fails reports that line
        ORG     $4000
        INCLUDE (a.inc)
        RTN
