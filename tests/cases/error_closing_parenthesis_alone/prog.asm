; a closing parenthesis without an opening one
 ORG $100
 LP 5)
