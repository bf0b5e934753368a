; DB strings keep commas, semicolons and blanks; a doubled quote stays two bytes
        ORG     $4000
        DB      'A,B;C D'
        DB      'it''s'
        DB      "AB",0,'A'
        DB      $FF,1 2
        DB      '"',"'"
