; the line after an INCLUDE line is numbered within the including file
        ORG     $4000
        INCLUDE (part.inc)
        XYZ
