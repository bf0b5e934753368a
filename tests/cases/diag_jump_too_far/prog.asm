; a forward jump 257 bytes ahead: the hint names the absolute jump
        ORG     $4000
        JRNZP   $4101
