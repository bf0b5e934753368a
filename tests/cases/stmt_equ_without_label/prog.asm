; EQU without a label is refused
 ORG $4000
 EQU 5
