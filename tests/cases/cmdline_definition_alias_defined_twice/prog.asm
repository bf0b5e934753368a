; a command-line NAME bound to an EQU label must not be defined by the source as well
        ORG     $4000
X:      RTN
LBL     EQU     5
