; INCBIN before the first ORG lies outside the image that ORG starts
 INCBIN (data.bin)
 ORG $10
 RTN
