; a forward ORG leaves zero bytes in the object and shows none in the listing
 ORG $4000
 LIA 1
 LIB 2
 LIP 3
 ORG $4010
 RTN
