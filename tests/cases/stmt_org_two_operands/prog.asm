; ORG takes exactly one operand
 ORG $4000,1
