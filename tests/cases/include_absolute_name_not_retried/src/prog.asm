; a name that begins with a slash is looked up as written only
        ORG     $4000
        INCLUDE (/nonexistent/part.inc)
