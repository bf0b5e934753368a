; label field: 12 characters fill it, 13 run into the mnemonic, EQU name gets a colon
        ORG     $4000
TWELVE_CHARS: RTN
THIRTEEN_CHRS: RTN
SIZE    EQU     7
