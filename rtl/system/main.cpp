// The process entry: once the C++ start-up is done, the program frame takes the process.
#include "arch/entry.h"
#include "paramlab.h"

namespace paramlab {

[[noreturn]] void _mainCRTStartup() {
  ISCONSOLE = true;
  EXE_ENTRY();
}

}  // namespace paramlab

int main() { paramlab::_mainCRTStartup(); }
