; a name of 17 characters before EQU has no colon: the name check refuses it
ABCDEFGHIJKLMNOPQ EQU 1
