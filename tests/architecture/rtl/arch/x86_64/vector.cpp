// Not a breach: the processor's own folder may test the processor and include its instructions.
#include <emmintrin.h>

#if defined(__SSE2__) && !defined(_M_IX86)
#endif
