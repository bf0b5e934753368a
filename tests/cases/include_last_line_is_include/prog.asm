; an INCLUDE file whose unterminated last line is an INCLUDE itself
        ORG     $4000
        INCLUDE (a.inc)
        RTN
