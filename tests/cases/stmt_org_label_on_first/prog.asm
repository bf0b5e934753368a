; a label on the first ORG is refused: the label comes before the ORG
LBL: ORG $4000
 RTN
