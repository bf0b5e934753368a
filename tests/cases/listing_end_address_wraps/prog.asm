; data ending at FFFFh: location counter 0 shows END ADDRESS FFFFh; no symbols, no map
        ORG     $FFFE
        DB      1,2
