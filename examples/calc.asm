; calc.asm - a command byte picks a routine through a PTC/CASE table; the
; routines add or subtract two 6-digit packed BCD numbers in internal RAM
;   X: 10 11 12 (most significant byte at 10), Y: 20 21 22; the result
;   replaces X, C holds the carry or borrow out of the top digit
        ORG     $8000
        START   MAIN
CMD:    DB      '+'             ; '+' adds, '-' subtracts, anything else clears X

MAIN:   LIDP    CMD
        LDD                     ; A = the command byte
        PTC     2,DONE          ; two table entries, every routine returns to DONE
        CASE
        DL      '+',ADD
        DL      '-',SUB
        DW      CLEAR           ; no entry matched
DONE:   RTN

XLOW    EQU     $12             ; BCD instructions start at the least significant byte
YLOW    EQU     $22

ADD:    LII     2               ; 3 bytes
        LP      XLOW
        LIQ     YLOW
        ADW                     ; X = X + Y, decimal
        RTN

SUB:    LII     2
        LP      XLOW
        LIQ     YLOW
        SBW                     ; X = X - Y, ten's complement below zero
        RTN

CLEAR:  LII     2
        LP      XLOW-2
        LIA     0
        FILM                    ; X = 000000
        RTN
