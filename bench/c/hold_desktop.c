/* Keeps a Wine prefix's desktop up while the Windows measures run: it asks for the desktop window,
   which starts the desktop's process, then waits until it is ended. Not measured itself. */
#include <windows.h>

int main(void) {
  GetDesktopWindow();
  Sleep(INFINITE);
  return 0;
}
