; a label before the first ORG is refused
BEGIN:
 ORG $4000
