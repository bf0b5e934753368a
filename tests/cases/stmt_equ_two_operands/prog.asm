; EQU takes exactly one operand
 ORG $4000
SIZE EQU 1,2
