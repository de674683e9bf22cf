// RARELY_RUN: marks code that a normal run never executes (the report's readers of the executable).
#pragma once

// Such code goes to a section of its own, which the linker places after the rest of the code
// (on ELF an orphan after .text; on PE the grouped part of .text sorted last), so that the pages a
// normal run touches stay together and the kernel's read-around of code faults maps fewer of them.
#define RARELY_RUN [[gnu::cold, gnu::noinline, gnu::section(".text$cold")]]
