; object file cannot be created
 ORG 0
 DB 1
