; INCBIN before any ORG places its bytes from address 0
 INCBIN (data.bin)
