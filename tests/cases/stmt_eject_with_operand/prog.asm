; EJECT takes no operand; its page break still follows the failing line
 ORG $4000
 EJECT 1
