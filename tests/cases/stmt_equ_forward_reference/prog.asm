; EQU naming later labels is defined when pass 2 reaches it
 ORG $4000
SIZE EQU LAST-FIRST
FIRST: LIA SIZE
LAST: RTN
