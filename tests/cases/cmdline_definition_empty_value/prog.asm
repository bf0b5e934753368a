; NAME= is refused by the binding, before the listing
        ORG     $4000
        LIA     1
        RTN
