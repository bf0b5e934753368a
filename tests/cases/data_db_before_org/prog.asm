; DB before the first ORG is refused, even without an operand
        DB
        ORG     $4000
