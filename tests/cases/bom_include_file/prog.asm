; a byte-order mark at the start of an INCLUDE file is skipped
        ORG     $4000
        INCLUDE (part.inc)
