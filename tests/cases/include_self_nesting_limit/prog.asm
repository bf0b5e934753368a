; a source that includes itself nests until the 256th INCLUDE is refused
        INCLUDE (prog.asm)
