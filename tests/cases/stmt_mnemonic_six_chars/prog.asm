; a six-character mnemonic is refused first, even before any ORG
 NOPQRS
