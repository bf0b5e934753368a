; a name at the start of a line is the mnemonic: before an instruction it needs a colon to be a label
        ORG     $4000
LOOP1   DECA
        JRNZM   LOOP1
