# Planted: an assembly file is preprocessed too.
#ifdef __linux__
    .section .note.GNU-stack,"",@progbits
#endif
