/*
 * Wraps the host's page calls: anonymous memory, whose refusal ends the process, and file
 * mappings, whose refusal is a null for the caller to handle.
 */
#include "rig/platform/emulated/os/mappings.h"

#include <sys/mman.h>
#include <unistd.h>

#include "rig/platform/emulated/os/fatal.h"

namespace rig::os {

void* host_pages(size_t size, const char* what) {
    // No swap is reserved, so a large buffer costs memory only as its pages are touched.
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) host_refused(what);
    return pages;
}

size_t host_page_size() {
    const long page = sysconf(_SC_PAGESIZE);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 6144 & 6143 is
    // 4096.
    return page > 0 && (page & (page - 1)) == 0 ? static_cast<size_t>(page) : 0;
}

bool drop_host_pages(void* at, size_t size) { return madvise(at, size, MADV_DONTNEED) == 0; }

const uint8_t* map_file(int fd, uint32_t size) {
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    return bytes == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(bytes);
}

void unmap_file(const uint8_t* bytes, uint32_t size) { munmap(const_cast<uint8_t*>(bytes), size); }

}  // namespace rig::os
