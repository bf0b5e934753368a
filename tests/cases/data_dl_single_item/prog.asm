; DL needs a word after its byte
        ORG     $4000
        DL      1
