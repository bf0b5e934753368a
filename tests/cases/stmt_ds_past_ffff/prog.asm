; DS running past $FFFF is refused
 ORG $FFF0
 DS $11
