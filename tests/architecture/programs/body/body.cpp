// Planted: a program body may include the public header and nothing else.
#include "paramlab.h"
#include "text.h"
#include <cstdio>
#include <fcntl.h>
#if defined(__x86_64__)
#endif
