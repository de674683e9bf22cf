/* The program of the line-information seeds (corpus/fuzz_lineinfo): no C library, so they stay small.
 *   gcc -gdwarf-N -O0 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables
 *       -ffile-prefix-map=$PWD=. -o corpus/fuzz_lineinfo/elf-dwarfN lineinfo_seed.c
 *   gcc -m32 -gdwarf-N -O0 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables
 *       -ffile-prefix-map=$PWD=. -o corpus/fuzz_lineinfo/elf32-dwarfN lineinfo_seed.c
 *   i686-w64-mingw32-gcc -gdwarf-N -O0 -nostdlib -e _mainCRTStartup
 *       -ffile-prefix-map=$PWD=. -o corpus/fuzz_lineinfo/pe-dwarfN.exe lineinfo_seed.c
 *   x86_64-w64-mingw32-gcc -gdwarf-N -O0 -nostdlib -e mainCRTStartup
 *       -ffile-prefix-map=$PWD=. -o corpus/fuzz_lineinfo/pe32plus-dwarfN.exe lineinfo_seed.c
 * with N 4 and 5 (the .exe then dropped). */
static int twice(int x) { return x * 2; }
int helper(int a) {
  int b = twice(a);
  return b + 1;
}
void _start(void) {
  helper(3);
  for (;;) {}
}
void mainCRTStartup(void) {
  helper(4);
  for (;;) {}
}
