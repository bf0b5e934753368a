; the byte of a DL pair must fit in one byte
        ORG     $4000
        DL      256,1
