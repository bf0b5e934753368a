; an unknown mnemonic is told the nearest names within two edits: the nearest first, then those with its first letter, then by the alphabet
        ORG     $4000
        LDIA    5
