; a second START fails in pass 2 when the first named a later label
 ORG $4000
 START MAIN
 START $4000
MAIN: RTN
