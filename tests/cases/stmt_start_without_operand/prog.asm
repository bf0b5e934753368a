; START needs an operand
 ORG $4000
 START
