; EJECT with an operand gives 9 in pass 1, and its page break still follows the failing line
        ORG     $4000
        RTN
        EJECT   1
        RTN
