        ORG     $47FE
        NOPW
        NOPW
        NOPW
        NOPW
