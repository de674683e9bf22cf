// Planted: a file whose name begins like the processor's folder is not in it.
#ifdef __i386__
#endif
