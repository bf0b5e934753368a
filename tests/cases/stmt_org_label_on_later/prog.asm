; a label on a later ORG takes the address before the ORG
 ORG $4000
 LIDP LBL
LBL: ORG $4010
 RTN
