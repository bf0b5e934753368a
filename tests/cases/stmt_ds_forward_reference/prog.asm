; DS naming a later symbol is refused in pass 1
 ORG $4000
 DS SIZE
SIZE EQU 2
