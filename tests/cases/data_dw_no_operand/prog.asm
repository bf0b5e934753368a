; DW without an operand is refused
        ORG     $4000
        DW
