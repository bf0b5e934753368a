; the listing path is a directory: nothing can be written
 ORG 0
 DB 1
