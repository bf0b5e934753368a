; a source of comments and EQU alone gets a full listing and no object
SIZE    EQU     10
; end
