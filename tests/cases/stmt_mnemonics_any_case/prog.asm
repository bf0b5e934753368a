; mnemonics and directives are recognised in any letter case
 org $4000
 lia $12
 Lib $34
 ds 2
 Org $4008
 jRm $4006
 Start $4000
