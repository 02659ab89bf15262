// The DOS error code for each way the host fails a call that DOS makes on a program's behalf.
#pragma once

#include <cstdint>

namespace rig::emulated::dos {

// `error` is the errno of the failed open(2), read(2) or write(2); `fd` the descriptor read
// or written.
uint16_t open_error_code(int error);
uint16_t read_error_code(int error, int fd);
uint16_t write_error_code(int error, int fd);

}  // namespace rig::emulated::dos
