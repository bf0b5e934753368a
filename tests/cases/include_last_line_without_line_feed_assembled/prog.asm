; an INCLUDE file's last line without a line feed is assembled
        ORG     $4000
        INCLUDE (part.inc)
        RTN
