; a backward jump to a target ahead of it: the hint names the forward form
        ORG     $4000
        JRNZM   $4010
