; an INCLUDE file's last line without a line feed is not assembled
        ORG     $4000
        INCLUDE (part.inc)
        RTN
