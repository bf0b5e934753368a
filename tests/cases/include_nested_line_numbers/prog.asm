; nested INCLUDE files count their own lines, resumed after each nested file
        ORG     $4000
        INCLUDE (outer.inc)
        RTN
