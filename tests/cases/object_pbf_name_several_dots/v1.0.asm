; several dots: only the last extension becomes .EXE
        ORG     $100
        START   $101
        DB      0,$80
