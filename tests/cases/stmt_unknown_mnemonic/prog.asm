; NOP is no mnemonic of the instruction set, in any letter case
 ORG $4000
 RTN
 nop
