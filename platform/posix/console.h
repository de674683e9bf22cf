// What the console keeps of a terminal's input, for the closing of its handle.
#pragma once

namespace posix_layer {

// Drops what the console kept of a descriptor's input; called before the descriptor is closed.
void forget_console_input(int fd);

}  // namespace posix_layer
