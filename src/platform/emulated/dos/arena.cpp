// The memory arena: a chain of memory control blocks from ARENA_START to the top of
// conventional memory, each a paragraph of its own: 'M' (or 'Z' for the last), the owner's
// PSP (0 when free) and the block's size in paragraphs.
#include "rig/platform/emulated/dos/dos.h"
#include "rig/platform/emulated/pc/ram.h"

namespace rig::emulated::dos {

namespace {

constexpr uint16_t ARENA_START = 0x0060;  // past the vectors and the BIOS and DOS data areas: a program's environment and PSP share their host page
constexpr uint16_t ARENA_END = 0xA000;  // 640 KiB
constexpr uint8_t LINK = 'M';
constexpr uint8_t LAST = 'Z';

uint16_t word_at(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

void put_word(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

struct Mcb {
    uint16_t segment;  // of the control block itself; the block starts one paragraph on

    // Its five bytes, through one host pointer: they lie in one run of host memory, as
    // runs end on 4 KiB boundaries, which no paragraph crosses.
    uint8_t* bytes() const { return byte_at(static_cast<uint32_t>(segment) << 4); }
    uint8_t kind() const { return bytes()[0]; }
    uint16_t owner() const { return word_at(bytes() + 1); }
    uint16_t size() const { return word_at(bytes() + 3); }
    bool valid() const { return kind() == LINK || kind() == LAST; }
    bool last() const { return kind() == LAST; }
    bool free() const { return owner() == 0; }
    uint16_t block() const { return static_cast<uint16_t>(segment + 1); }
    Mcb next() const { return {static_cast<uint16_t>(segment + 1 + size())}; }

    void write(uint8_t k, uint16_t o, uint16_t s) const {
        uint8_t* const b = bytes();
        b[0] = k;
        put_word(b + 1, o);
        put_word(b + 3, s);
    }
};

uint16_t current_owner = 0;

// Joins free blocks that follow each other, so every free run is one block.
void merge_free() {
    for (Mcb m{ARENA_START}; m.valid() && !m.last(); ) {
        const Mcb n = m.next();
        if (m.free() && n.valid() && n.free()) {
            m.write(n.kind(), 0, static_cast<uint16_t>(m.size() + 1 + n.size()));
        } else {
            m = n;
        }
    }
}

// Cuts `m` to `paragraphs`, leaving the rest as a free block behind it.
void split(Mcb m, uint16_t paragraphs) {
    if (m.size() <= paragraphs) return;
    const Mcb rest{static_cast<uint16_t>(m.block() + paragraphs)};
    rest.write(m.kind(), 0, static_cast<uint16_t>(m.size() - paragraphs - 1));
    m.write(LINK, m.owner(), paragraphs);
}

bool find_block(uint16_t block, Mcb& found) {
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.block() == block) {
            found = m;
            return true;
        }
        if (m.last()) break;
    }
    return false;
}

// The chain runs from ARENA_START up to a 'Z' block through valid control blocks only.
bool chain_intact() {
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.last()) return true;
        if (m.next().segment <= m.segment) return false;  // a size that wraps past 1 MiB
    }
    return false;
}

uint16_t largest_free() {
    uint16_t largest = 0;
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.free() && m.size() > largest) largest = m.size();
        if (m.last()) break;
    }
    return largest;
}

}  // namespace

void reset_arena() {
    Mcb{ARENA_START}.write(LAST, 0, ARENA_END - ARENA_START - 1);
    current_owner = 0;
}

uint16_t allocate_largest(uint16_t owner, uint16_t& paragraphs) {
    merge_free();
    Mcb best{0};
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.free() && (best.segment == 0 || m.size() > best.size())) best = m;
        if (m.last()) break;
    }
    if (best.segment == 0) os::fatal("no free memory for a new process");
    best.write(best.kind(), owner, best.size());
    paragraphs = best.size();
    current_owner = owner;
    return best.block();
}

void set_owner(uint16_t block, uint16_t owner) {
    Mcb m{0};
    if (find_block(block, m)) m.write(m.kind(), owner, m.size());
    current_owner = owner;
}

void free_owned_by(uint16_t owner) {
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.owner() == owner) m.write(m.kind(), 0, m.size());
        if (m.last()) break;
    }
    merge_free();
}

void allocate_memory(Cpu& cpu) {
    if (!chain_intact()) return cpu.fail(MCB_DESTROYED);
    merge_free();
    const uint16_t wanted = cpu.regs.bx;
    for (Mcb m{ARENA_START}; m.valid(); m = m.next()) {
        if (m.free() && m.size() >= wanted) {
            split(m, wanted);
            m.write(m.kind(), current_owner, m.size());
            cpu.regs.ax = m.block();
            cpu.succeed();
            return;
        }
        if (m.last()) break;
    }
    cpu.regs.bx = largest_free();
    cpu.fail(INSUFFICIENT_MEMORY);
}

void free_memory(Cpu& cpu) {
    Mcb m{0};
    if (!find_block(cpu.regs.es, m)) return cpu.fail(INVALID_BLOCK);
    m.write(m.kind(), 0, m.size());
    merge_free();
    cpu.succeed();
}

void resize_memory(Cpu& cpu) {
    Mcb m{0};
    if (!find_block(cpu.regs.es, m)) return cpu.fail(INVALID_BLOCK);
    const uint16_t wanted = cpu.regs.bx;
    merge_free();
    if (wanted > m.size()) {
        const Mcb n = m.next();
        const bool free_behind = !m.last() && n.free();
        const uint32_t room = m.size() + (free_behind ? n.size() + 1u : 0u);
        if (wanted > room) {
            cpu.regs.bx = static_cast<uint16_t>(room);
            return cpu.fail(INSUFFICIENT_MEMORY);
        }
        if (free_behind) m.write(n.kind(), m.owner(), static_cast<uint16_t>(room));
    }
    split(m, wanted);
    merge_free();
    cpu.succeed();
}

}  // namespace rig::emulated::dos
