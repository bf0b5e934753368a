; an instruction evaluates two operand fields and ignores the rest
 ORG $4000
 LP 5,6,1/0
