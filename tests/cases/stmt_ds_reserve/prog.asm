; DS reserves zero bytes, DS 0 reserves none, and DS may end at $FFFF
 ORG $FFE8
 LIA 7
 DS 0
 DS 6
 DS $10
