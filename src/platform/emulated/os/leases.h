// Whether nobody else has a host file open, told by a write lease taken and given back at
// once: the host grants one only while the file's open file descriptions (this process's
// own included, its mappings not) are the caller's one alone. An opening that comes
// meanwhile waits that long, and the host signals the lease's holder: SIGURG, named for it
// (F_SETSIG), whose default is to ignore it, no terminal sends it, and only programs that
// read out-of-band socket data handle it; not SIGIO, the host's own choice, whose default
// ends the program.
#pragma once

#include <cstdint>

namespace rig::os {

enum class Lease : uint8_t {
    alone,    // the lease was granted, and given back
    others,   // another description of the file is open
    refused,  // refused for another reason (a file not ours, leases off, a filter): every time
};

Lease try_lease(int fd);

}  // namespace rig::os
