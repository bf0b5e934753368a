; in a skipped block unknown mnemonics, bad operands, INCLUDE and ORG do nothing
        ORG     $4000
        IF      0
        FOO     1,2
        DB      256
        INCLUDE (missing.asm)
        ORG     $1000
SKIPPED:NOP
        ENDIF
        DB      $5A
