; an INCLUDE operand must end with its parenthesis
        ORG     $4000
        INCLUDE (part.inc)B
        RTN
