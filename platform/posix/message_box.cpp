// The message box: with no desktop to show it on, its caption and text go to the standard error.
#include <unistd.h>

#include <cstring>
#include <string>

#include "posix_winapi.h"

// Emulates MessageBoxA: writes the caption in brackets on a line of its own, then the text, ended
// by a line end, in one write; the box is "closed" at once with OK. Leaves out the owner and the
// style (ignored).
int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT) {
  std::string box = "[";
  box += lpCaption ? lpCaption : "Error";
  box += "]\n";
  if (lpText) box += lpText;
  if (box.back() != '\n') box += '\n';
  for (size_t done = 0; done < box.size();) {
    ssize_t n = write(STDERR_FILENO, box.data() + done, box.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return IDOK;
}
