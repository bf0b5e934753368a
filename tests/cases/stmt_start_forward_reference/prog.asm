; START naming a later label sets the execute address in pass 2
 ORG $4000
 START MAIN
 RTN
MAIN: LIA 1
