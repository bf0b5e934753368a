; a byte-order mark after the first line is ordinary text
        ORG     $4000
﻿        RTN
