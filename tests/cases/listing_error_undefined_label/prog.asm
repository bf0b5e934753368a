; an undefined symbol stops pass 2; its cells show 00 and the console puts the comment after the operand
        ORG     $4000
        LIA     UNDEF   ; load it
