; a label defined twice is refused at the second
 ORG $4000
TWICE: RTN
TWICE: RTN
