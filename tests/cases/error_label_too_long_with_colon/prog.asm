; a label of 17 characters ended by a colon
 ORG $100
ABCDEFGHIJKLMNOPQ: RTN
