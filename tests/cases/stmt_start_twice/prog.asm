; a second START is refused
 ORG $4000
 START $4000
 START $4001
