; a second label colon on one line
 ORG $100
A:B: RTN
