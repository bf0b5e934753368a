; a label with a character outside the name alphabet is refused
 ORG $4000
A.B: RTN
