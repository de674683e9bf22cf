// INOUTRES, the result code that every text operation sets and io_check reads.
#include "textrec.h"

namespace paramlab {

constinit thread_local uint16_t INOUTRES = 0;

}  // namespace paramlab
