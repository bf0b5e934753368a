; pattern1350.asm - draws a frame round the PC-1350's 150 x 32 dots and two
; lines that zigzag across it in opposite directions, one dot at a time
; through PLOT. From BASIC: CALL &6030; the final RTN returns there.
;
; One byte of display RAM is 8 dots of a column, bit 0 the top one. The
; screen is 4 bands of 8 rows, each cut into 5 blocks of 30 columns:
; column x of a band is the byte at 7000 + 200*(x div 30) + (x mod 30) +
; the band's offset, 000, 040, 01E and 05E from the top band down.
        ORG     $6030           ; in the 4 KB RAM, 6000-6FFF
        START   MAIN

SCREEN  EQU     $7000           ; column 0 of the top band
WIDTH   EQU     150
HEIGHT  EQU     32
BLOCKW  EQU     30              ; columns of a block
FIRST   EQU     2               ; the zigzags' first column, and their last:
LAST    EQU     WIDTH-1-FIRST   ; five runs of 29 steps, so both ends are alike
REG_XL  EQU     4               ; internal RAM: X at 4/5, low byte first
REG_XH  EQU     5
REG_K   EQU     8               ; K: PLOT's shift count
REG_L   EQU     9               ; L: x for PLOT
REG_M   EQU     $0A             ; M, N: the rows of the two zigzags
REG_N   EQU     $0B
PY      EQU     $10             ; PLOT's y
MASK    EQU     $11             ; PLOT's bit, then the byte it writes
DIR     EQU     $12             ; 01 while the first zigzag goes down, FF up

; the frame: rows 0 and 31 from x = 0 to 149, then columns 0 and 149
MAIN:   LP      REG_L
        ANIM    0               ; x = 0
ACROSS: CLRA
        CALL    PLOT            ; (x, 0)
        LIA     HEIGHT-1
        CALL    PLOT            ; (x, 31)
        INCL
        LP      REG_L
        CPIM    WIDTH
        JRCM    ACROSS          ; on while x < 150

        LP      REG_M
        ANIM    0
        ORIM    1               ; y = 1
DOWN:   LP      REG_L
        ANIM    0               ; x = 0
        LP      REG_M
        LDM
        CALL    PLOT            ; (0, y)
        LP      REG_L
        ORIM    WIDTH-1         ; x = 149
        LP      REG_M
        LDM
        CALL    PLOT            ; (149, y)
        INCM
        LP      REG_M
        CPIM    HEIGHT-1
        JRCM    DOWN            ; on while y < 31

; the zigzags, between rows 1 and 30: M from the top, N = 31 - M from the
; bottom; each turns when it reaches row 1 or row 30
        LP      REG_L
        ANIM    0
        ORIM    FIRST
        LP      REG_M
        ANIM    0
        ORIM    1
        LP      REG_N
        ANIM    0
        ORIM    HEIGHT-2
        LP      DIR
        ANIM    0
        ORIM    1               ; M goes down first
ZIG:    LP      REG_M
        LDM
        CALL    PLOT            ; (x, M)
        LP      REG_N
        LDM
        CALL    PLOT            ; (x, N)
        INCL
        LP      REG_L
        CPIM    LAST+1
        JRZP    DONE
        LP      DIR
        LDM                     ; A = the step, +1 or -1
        LP      REG_M
        ADM                     ; M = M + step
        LP      REG_N
        SBM                     ; N = N - step
        LP      REG_M
        CPIM    HEIGHT-2
        JRZP    TURN            ; M reached row 30
        CPIM    1
        JRNZM   ZIG             ; or row 1
TURN:   LP      DIR
        LDM
        ANIM    0
        SBM                     ; step = 0 - step
        JRM     ZIG
DONE:   RTN

; PLOT: darkens the dot at x = L (0 to 149) and y = A (0 to 31): bit
; (y mod 8) of the byte at 7000 + 200*(x div 30) + (x mod 30) + the band's
; offset, which is 040 for rows 8-15 and 24-31 (bit 3 of y) and 01E more
; for rows 16-31 (bit 4). Keeps L, M and N.
PLOT:   LP      PY
        EXAM                    ; PY = y
        LIA     1
        LP      REG_XL
        EXAM
        LIA     SCREEN.H
        LP      REG_XH
        EXAM                    ; X = 7001, the address + 1: DX steps back to it
        LP      PY
        LDM                     ; A = y
        LP      REG_XL
        TSIA    $08
        JRZP    PBAND2
        ADIM    $40
PBAND2: TSIA    $10
        JRZP    PBLOCK
        ADIM    $1E
PBLOCK: LP      REG_L
        LDM                     ; A = x
PNEXT:  CPIA    BLOCKW
        JRCP    PCOL            ; x < 30 is left, the column within the block
        SBIA    BLOCKW
        LP      REG_XH
        ADIM    2               ; the next block, 200 further on
        JRM     PNEXT
PCOL:   LP      REG_XL
        ADM
        DX                      ; DP = X = the byte
        LP      PY
        LDM
        ANIA    7
        LP      REG_K
        EXAM                    ; K = y mod 8
        LIA     1
        CPIM    0               ; Z when K = 0; C = 0, which SL shifts in
        JRZP    PSET
PSHIFT: SL
        DECK
        JRNZM   PSHIFT          ; A = 1 shifted left K times
PSET:   LP      MASK
        EXAM                    ; MASK = the dot's bit
        LDD
        ORMA                    ; MASK = the byte with the dot dark
        MVDM                    ; written back
        RTN
