; before a pseudo-instruction too; the first word of the operand ends at the blank that was dropped
        ORG     $4000
COUNT   DB      5
