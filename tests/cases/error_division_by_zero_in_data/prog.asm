; division by zero in the second item: the first item's byte is listed
 ORG $100
 DB 1,2/0,3
