#include "platform/emulated/os/mappings.h"

#include <sys/mman.h>

#include "platform/emulated/os/fatal.h"

namespace rig::emulated {

void* host_pages(size_t size, const char* what) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) host_refused(what);
    return pages;
}

}  // namespace rig::emulated
