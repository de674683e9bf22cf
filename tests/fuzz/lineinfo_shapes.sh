#!/bin/sh
# Makes the line-information seeds of the shapes that once made a reader run deep or long:
# corpus/fuzz_lineinfo/elf-nested (700 scopes, each inside the one before) and elf-long-unit (one
# line-table unit of 2000 rows over 40 files). Run from tests/fuzz/; needs gcc.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo 'int helper(int a) {'
  i=0
  while [ $i -lt 700 ]; do echo "  { volatile int v$i = a + $i;"; i=$((i + 1)); done
  echo '  a += 1;'
  i=0
  while [ $i -lt 700 ]; do echo '  }'; i=$((i + 1)); done
  printf '  return a;\n}\nvoid _start(void) {\n  helper(3);\n  for (;;) {}\n}\n'
} > "$work/nested.c"
{
  echo 'int helper(int a) {'
  i=0
  while [ $i -lt 2000 ]; do
    [ $((i % 50)) -eq 0 ] && printf '#line %d "file%03d.c"\n' $((i + 1)) $((i / 50))
    echo "  a = a * 3 + $i;"
    i=$((i + 1))
  done
  printf '  return a;\n}\nvoid _start(void) {\n  helper(3);\n  for (;;) {}\n}\n'
} > "$work/long.c"
for shape in nested long; do
  out=corpus/fuzz_lineinfo/elf-$shape
  [ $shape = long ] && out=corpus/fuzz_lineinfo/elf-long-unit
  (cd "$work" && gcc -gdwarf-5 -O0 -nostdlib -static -no-pie -fno-asynchronous-unwind-tables \
    -ffile-prefix-map="$work"=. -o elf-$shape $shape.c)
  cp "$work/elf-$shape" "$out"
done
