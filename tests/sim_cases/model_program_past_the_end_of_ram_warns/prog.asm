        ORG     $47FE
        NOP
        NOP
        NOP
        NOP
