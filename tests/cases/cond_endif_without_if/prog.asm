; an ENDIF after its block has been closed has no IF left
        ORG     $4000
        IF      1
        ENDIF
        ENDIF
