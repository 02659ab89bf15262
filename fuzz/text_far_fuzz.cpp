// The far text and block routines, the case routines and the search for a pair of bytes
// over arbitrary bytes, at arbitrary segments and offsets of the emulated PC (wrapping at
// FFFFh and at 1 MiB included). Input: the routine (1 byte), segment and offset of a and of
// b (2 bytes each), a count (2 bytes), then bytes laid at a and, from their middle on, at b
// (the pair searched for is two of the first). The segments keep clear of the data
// segment, where the library's own tables lie.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rig/platform/emulated/machine.h"
#include "rig/platform/emulated/pc/ram.h"
#include "rig/platform/platform.h"
#include "rig/text/case.h"
#include "rig/text/char_class.h"
#include "rig/text/far_memory.h"
#include "rig/text/far_text.h"

namespace {

using rig::FarPtr;

void require(bool holds) {
    if (!holds) std::abort();
}

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// At least 1000h paragraphs away from the data segment on either side.
uint16_t away_from_data(uint16_t raw) {
    return static_cast<uint16_t>(rig::platform::data_segment() + 0x1000 + raw % 0xE001);
}

// Its bytes, each a different byte of the 1 MiB: the text does not overlap itself.
bool apart(FarPtr a, uint32_t a_size, FarPtr b, uint32_t b_size) {
    const uint32_t from = (b.linear() - a.linear()) & 0xFFFFF;
    const uint32_t back = (a.linear() - b.linear()) & 0xFFFFF;
    const bool wraps = a.offset + a_size > 0x10000 || b.offset + b_size > 0x10000;
    return !wraps && from >= a_size && back >= b_size;
}

void check_compare(FarPtr a, FarPtr b, uint16_t n) {
    require(rig::far_compare(a, a) == 0);
    require(rig::far_compare(a, b) == -rig::far_compare(b, a));
    require(rig::far_compare_n(a, b, n) == -rig::far_compare_n(b, a, n));
    require(rig::far_memory_compare(a, b, n) == -rig::far_memory_compare(b, a, n));
}

void check_copy(FarPtr to, FarPtr from) {
    const uint16_t length = rig::far_length(from);
    const bool separate = length < 0xFFFF && apart(to, length + 1u, from, length + 1u);
    rig::far_copy(to, from);
    if (separate) require(rig::far_compare(to, from) == 0 && rig::far_length(to) == length);
}

void check_concat(FarPtr to, FarPtr from) {
    const uint32_t joined = rig::far_length(to) + rig::far_length(from);
    const bool separate = joined < 0xFFFF && apart(to, joined + 1, from, rig::far_length(from) + 1u);
    rig::far_concat(to, from);
    if (separate) require(rig::far_length(to) == joined);
}

void check_case(FarPtr text, bool upper) {
    const uint16_t length = rig::far_length(text);
    require((upper ? rig::str_upper(text) : rig::str_lower(text)) == text);
    require(rig::far_length(text) == length);
    const uint8_t gone = upper ? rig::CC_LOWER : rig::CC_UPPER;
    for (uint16_t i = 0; i < length; ++i) require((rig::char_class[rig::platform::far_read8(text.advanced(i))] & gone) == 0);
}

void check_move(FarPtr to, FarPtr from, uint16_t count) {
    const bool one_segment = to.segment == from.segment;
    uint8_t first = 0;
    if (count > 0) first = rig::platform::far_read8(from);
    require(rig::far_move(to, from, count) == to);
    // Moving up within one segment, the source's first byte is read before anything lands
    // on it, as long as the destination does not wrap round onto it.
    const bool up = one_segment && to.offset > from.offset && to.offset + uint32_t{count} <= 0x10000;
    if (up && count > 0) require(rig::platform::far_read8(to) == first);
}

// Uniform means every byte equals the next one and the first is the character.
void check_differs(FarPtr block, uint16_t count) {
    const uint8_t first = rig::platform::far_read8(block);
    const uint16_t character = static_cast<uint16_t>(0x5A00 | first);
    const bool uniform = count == 0 || rig::far_memory_compare(block, block.advanced(1), static_cast<uint16_t>(count - 1)) == 0;
    require(rig::far_differs(block, character, count) == (uniform ? 0 : 1));
    require(rig::far_differs(block, static_cast<uint16_t>(first ^ 1), count) == (count == 0 ? 0 : 1));
}

// The first NUL, or FFFFh bytes without one.
void check_length(FarPtr text) {
    const uint16_t length = rig::far_length(text);
    for (uint16_t i = 0; i < length; ++i) require(rig::platform::far_read8(text.advanced(i)) != 0);
    if (length < 0xFFFF) require(rig::platform::far_read8(text.advanced(length)) == 0);
}

// The first of two adjacent bytes that are both `byte`, the first of them among `count`;
// `count` without one.
void check_pair(FarPtr at, uint8_t byte, uint16_t count) {
    const auto pair_at = [&](uint16_t i) {
        return rig::platform::far_read8(at.advanced(i)) == byte &&
               rig::platform::far_read8(at.advanced(static_cast<uint16_t>(i + 1))) == byte;
    };
    const uint16_t found = rig::platform::far_find_pair(at, byte, count);
    require(found <= count);
    for (uint16_t i = 0; i < found; ++i) require(!pair_at(i));
    if (found < count) require(pair_at(found));
}

}  // namespace


extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const rig::emulated::MachineConfig config{};
    rig::emulated::boot(config);
    const char* const argv[] = {"fuzz", nullptr};
    rig::emulated::load_process(1, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEADER = 11;
    if (size < HEADER) return 0;
    const uint8_t routine = data[0];
    const FarPtr a = rig::make_far(away_from_data(word_at(data + 1)), word_at(data + 3));
    const bool same_segment = (routine & 0x80) != 0;
    const FarPtr b = rig::make_far(same_segment ? a.segment : away_from_data(word_at(data + 5)), word_at(data + 7));
    const uint16_t count = word_at(data + 9);
    const uint8_t* bytes = data + HEADER;
    const size_t length = size - HEADER;
    rig::emulated::copy_in(a, bytes, static_cast<uint32_t>(length));
    rig::emulated::copy_in(b, bytes + length / 2, static_cast<uint32_t>(length - length / 2));

    switch (routine % 9) {
    case 0: check_compare(a, b, count); break;
    case 1: check_copy(b, a); break;
    case 2: check_concat(a, b); break;
    case 3: check_case(a, true); break;
    case 4: check_case(a, false); break;
    case 5: check_move(b, a, count); break;
    case 6: check_differs(a, count); break;
    case 7: check_length(a); break;
    case 8: check_pair(a, length > 0 ? bytes[0] : 0, count); break;
    }
    return 0;
}
