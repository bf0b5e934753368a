; hello1401.asm - writes "HELLO, KESTRIVE!" across the 16 characters of a
; PC-1401's LCD through a small font, lights the RUN symbol and switches
; the display on. From BASIC: CALL &3800; the final RTN returns there.
;
; Each character of the LCD is 5 column bytes of display RAM, bit 0 the top
; dot and bit 7 never shown. Characters 0-7 lie at 6000-6027, their columns
; rising from left to right; characters 8-15 begin at 6067 and fall
; (character 8+m, column j at 6067-5m-j). So the left half is written
; through Y going up (IYS) and the right half through Y going down (DYS).
        ORG     $3800           ; the 1401's CLOAD M address, the start of its RAM
        START   MAIN

LEFT    EQU     $6000           ; character 0, column 0
RIGHT   EQU     $6067           ; character 8, column 0
SYMBOLS EQU     $603D           ; BUSY DEF SHIFT HYP PRO RUN CAL, bits 0 to 6
RUN     EQU     $20             ; bit 5: the RUN symbol
PORT_C  EQU     $5F             ; internal RAM: the latch that OUTC sends
DISP_ON EQU     $01             ; port C bit 0 switches the LCD on
REG_XL  EQU     4               ; internal RAM: X at 4/5, Y at 6/7, low byte first
REG_YL  EQU     6
REG_K   EQU     8               ; K: the character being looked up
SAVED   EQU     $10             ; 10/11: the text pointer while X reads the font
COLUMNS EQU     5               ; column bytes of a character
HALF    EQU     8               ; characters of each half of the LCD

MAIN:   LIDP    PTRS
        LP      REG_XL
        LII     3
        MVWD                    ; X = TEXT-1, Y = LEFT-1: IXL and IYS step first

; characters 0-7, their columns upward from 6000
        LIA     HALF-1          ; LOOP runs its counter + 1 times
        PUSH
LCHAR:  CALL    GLYPH           ; X -> the glyph, just before its first column
        LIA     COLUMNS-1
        PUSH
LCOL:   IXL                     ; A = the next column
        IYS                     ; (++Y) = A
        LOOP    LCOL
        CALL    TEXTX           ; X back on the text
        LOOP    LCHAR

; characters 8-15, their columns downward from 6067
        LIDP    PTRS+4
        LP      REG_YL
        LII     1
        MVWD                    ; Y = RIGHT+1: DYS steps first
        LIA     HALF-1
        PUSH
RCHAR:  CALL    GLYPH
        LIA     COLUMNS-1
        PUSH
RCOL:   IXL
        DYS                     ; (--Y) = A
        LOOP    RCOL
        CALL    TEXTX
        LOOP    RCHAR

        LIDP    SYMBOLS
        ORID    RUN             ; light RUN, leave the other symbols as they are
        LIP     PORT_C          ; LP reaches only 00-3F
        ORIM    DISP_ON
        OUTC                    ; the LCD shows what was drawn
        RTN

; GLYPH: reads the next character of the text and points X just before the
; five columns that draw it; the text pointer waits in SAVED. Every
; character of TEXT must be in FONT.
GLYPH:  IXL                     ; A = the character
        LP      REG_K
        EXAM                    ; K = the character
        LII     1
        LP      SAVED
        LIQ     REG_XL
        MVW                     ; SAVED = X
        LIDP    PTRS+6
        LP      REG_XL
        MVWD                    ; X = FONT-1 (I is still 1: two bytes)
FIND:   IXL                     ; A = the character that this entry draws
        LP      REG_K
        CPMA
        JRZP    FOUND           ; the one wanted: X stands just before its columns
        LP      REG_XL
        LIA     COLUMNS
        LIB     0
        ADB                     ; X = X + 5: over this entry's columns
        JRM     FIND
FOUND:  RTN

; TEXTX: X = SAVED, the text pointer again
TEXTX:  LII     1
        LP      REG_XL
        LIQ     SAVED
        MVW
        RTN

; data: the pointers that MAIN and GLYPH load (low byte first, as X and Y
; hold them), the text and the font
TEXTP   EQU     TEXT-1
LEFTP   EQU     LEFT-1
RIGHTP  EQU     RIGHT+1
FONTP   EQU     FONT-1
PTRS:   DB      TEXTP.L,TEXTP.H,LEFTP.L,LEFTP.H,RIGHTP.L,RIGHTP.H,FONTP.L,FONTP.H
TEXT:   DB      "HELLO, KESTRIVE!"      ; 16 characters: 8 for each half

; FONT: each entry is the character, then its five columns from the left;
; bit 0 is the top row of dots
FONT:   DB      'H',$7F,$08,$08,$08,$7F
        DB      'E',$7F,$49,$49,$49,$41
        DB      'L',$7F,$40,$40,$40,$40
        DB      'O',$3E,$41,$41,$41,$3E
        DB      ',',$00,$50,$30,$00,$00
        DB      ' ',$00,$00,$00,$00,$00
        DB      'K',$7F,$08,$14,$22,$41
        DB      'S',$46,$49,$49,$49,$31
        DB      'T',$01,$01,$7F,$01,$01
        DB      'R',$7F,$09,$19,$29,$46
        DB      'I',$00,$41,$7F,$41,$00
        DB      'V',$1F,$20,$40,$20,$1F
        DB      '!',$00,$00,$5F,$00,$00
