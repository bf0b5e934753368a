; demo.asm - copies a converted bitmap into a buffer, then sums its bytes
        INCLUDE (demo.inc)      ; load address, logo size, register numbers
        ORG     BASE            ; a neutral address, see demo.inc
        START   MAIN            ; execute address
ENTRIES: DW     COPY,SUM        ; entry points for a caller, high byte first
MAIN:   CALL    COPY            ; a forward reference, known after pass 1
        IF      CHECKSUM
        JP      SUM             ; tail call: SUM returns to our caller
        ELSE
        RTN
        ENDIF

; COPY: LOGOLEN bytes from LOGO to BUF, read through X and written through Y
COPY:   LIDP    PTRS            ; DP -> pointer table
        LP      REG_XL          ; P -> XL
        LII     3               ; MVWD moves I+1 bytes
        MVWD                    ; XL, XH, YL, YH from the table
        IF      DEBUG
        HALT
        ENDIF
        LIA     LOGOLEN-1       ; LOOP runs its counter + 1 times
        PUSH
CLOOP:  IXL                     ; A = (++X)
        IYS                     ; (++Y) = A
        LOOP    CLOOP           ; back until the counter runs out
        RTN

; SUM: adds the bytes of BUF into L:K, 16 bits, with the carry of ADM
SUM:    LIDP    PTRS+2          ; X from the second table entry
        LP      REG_XL
        LII     1
        MVWD
        LII     1               ; FILM also fills I+1 bytes
        LP      REG_K
        LIA     0
        FILM                    ; K = L = 0
        LP      REG_K
        LIA     LOGOLEN-1
        PUSH
SLOOP:  IXL                     ; A = next byte
        ADM                     ; K = K + A
        JRNCP   SNEXT           ; forward jump: no carry into L
        INCL
SNEXT:  LOOP    SLOOP
        RTN

; data: the pointers that COPY and SUM load, the picture and the buffer
SRC     EQU     LOGO-1          ; IXL and IYS step before they access memory
DST     EQU     BUF-1           ; both defined when pass 2 reaches them
PTRS:   DB      SRC.L,SRC.H,DST.L,DST.H
TITLE:  DB      "OK",0          ; name of the picture
LOGO:   INCBIN  (logo.bmp)      ; 16x8 dots become 16 column bytes
BUF:    DS      LOGOLEN         ; the copy lands here
