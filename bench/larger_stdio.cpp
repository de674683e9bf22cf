// The C baseline of a whole run of larger: the same reads, line and wait through C's stdio.
#include <cstdio>

int main() {
  int x = 0, y = 0;
  if (std::scanf("%d %d", &x, &y) != 2) return 106;
  std::printf("Didesnis: %4d\n", x > y ? x : y);
  for (int c; (c = std::getchar()) != EOF && c != '\n';) {}
  for (int c; (c = std::getchar()) != EOF && c != '\n';) {}
  return 0;
}
