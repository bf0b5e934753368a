; ORG to an address below the location counter is refused
 ORG $4000
 LIA 1
 LIB 2
 LIP 3
 ORG $3FFF
