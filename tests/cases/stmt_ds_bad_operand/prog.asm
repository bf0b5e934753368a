; DS reports any refused operand as an illegal operand
 ORG $4000
 DS 4/0
