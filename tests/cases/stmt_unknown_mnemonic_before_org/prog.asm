; an unknown mnemonic before the first ORG fails on the missing ORG
 XYZ
