// The process entry of a program that is not a console program: the program frame takes the
// process as for a console program, but leaves ISCONSOLE false.
#include "arch/entry.h"

namespace paramlab {

[[noreturn]] void _WinMainCRTStartup() { EXE_ENTRY(); }

}  // namespace paramlab

int main() { paramlab::_WinMainCRTStartup(); }
