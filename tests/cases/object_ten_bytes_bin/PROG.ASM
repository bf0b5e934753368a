; ten bytes at 4000h with START, object written as BIN
        ORG     $4000
        START   $4000
        DB      $02,$41,$03,$00,$13,$52,$10,$80,$00,$37
