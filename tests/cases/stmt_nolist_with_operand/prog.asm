; NOLIST takes no operand; the failing line is listed all the same
 ORG $4000
 NOLIST 1
