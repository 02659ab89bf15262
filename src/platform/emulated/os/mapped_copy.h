// The copy routine of mapped_copy.S. It is plain code that no sanitizer watches, so it
// serves two kinds of copy: out of a file's mapping that another process may cut (a fault
// inside it resumes at rig_copy_mapped_cut, see the file cache), and of the near-data
// window as a whole, whose padding between statics a sanitizer keeps poisoned.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// 0 when every byte was copied, 1 when a fault cut the copy short.
uint32_t rig_copy_mapped(void* to, const void* from, size_t count);
extern const char rig_copy_mapped_end[];
extern const char rig_copy_mapped_cut[];
}
