; a symbol that EQU defines only in pass 2 is undefined above its line in pass 2
 ORG $4000
 LIA SIZE
SIZE EQU LAST-FIRST
FIRST: RTN
LAST: RTN
