; With --flat the zeros after INCA run as LII 00 (2 bytes, 4 cycles):
; LIA at 4000, INCA at 4002, LII at 4003, 4005, 4007.
        ORG     $4000
        LIA     1
        INCA
