; LIST takes no operand, and needs no ORG
 LIST ON
