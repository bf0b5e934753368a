        ORG     $8000
ROMGET  EQU     $1234           ; a routine of the ROM that leaves a result
MAIN:   CALL    ROMGET
        RTN
