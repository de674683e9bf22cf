// The program of the ELF reader's test images: a few functions of known lines, built in each class the tool chain
// makes.
#include <cstdio>

static int twice(int x) { return x * 2; }

int helper(int a) {
  int b = twice(a);
  return b + 1;
}

int main() {
  std::printf("%d\n", helper(3));
  return 0;
}
