        ORG     $4000
        LIA     $A5
        LIB     $34
        LIDP    $8000
        STD
        LIP     $5C
        EXAM
        OUTA
        RTN
