; ORG naming a later label is refused in pass 1
 ORG $4000
 ORG NEXT
NEXT: RTN
