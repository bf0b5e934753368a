; INCBIN needs a name between its parentheses
 INCBIN ()
