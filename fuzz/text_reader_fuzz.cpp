// The number readers, their n-limited twins and the path conversion over arbitrary bytes.
// Input: n (2 bytes), places (2 bytes), then the text. Each text sits in a buffer of its
// exact size, so a read or write past its NUL is caught. The twins must leave the text as
// it was and give what the reader gives on a copy cut after n characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rig/text/dos_path.h"
#include "rig/text/parse.h"

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

std::unique_ptr<char[]> exact_copy(const uint8_t* bytes, size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), bytes, size);
    text[size] = '\0';
    return text;
}

// `size` bytes and a NUL in the buffer, the text's own NUL at `end`.
template <class Twin, class Reader>
void check_twin(char* text, size_t size, size_t end, int16_t n, Twin twin, Reader reader) {
    const auto before = exact_copy(reinterpret_cast<const uint8_t*>(text), size);
    const auto result = twin(text, n);
    require(std::memcmp(text, before.get(), size + 1) == 0);
    const size_t kept = n <= 0 ? 0 : static_cast<size_t>(n) < end ? static_cast<size_t>(n) : end;
    const auto cut = exact_copy(reinterpret_cast<const uint8_t*>(text), kept);
    require(result == reader(cut.get()));
}

void check_path(const char* text) {
    const char* path = rig::to_dos_path(text);
    const size_t length = std::strlen(text);
    if (length >= rig::DOS_PATH_SIZE) {
        require(path[0] == '\0');
        return;
    }
    for (size_t i = 0; i <= length; ++i) require(path[i] == (text[i] == '/' ? '\\' : text[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int16_t n;
    int16_t places;
    std::memcpy(&n, data, 2);
    std::memcpy(&places, data + 2, 2);
    const size_t length = size - 4;
    const auto text = exact_copy(data + 4, length);
    char* t = text.get();
    const size_t end = std::strlen(t);

    rig::parse_decimal(t);
    rig::parse_octal(t);
    rig::parse_hex(t);
    rig::parse_long(t);
    rig::parse_fixed(t, places);
    check_twin(t, length, end, n, rig::parse_decimal_n, rig::parse_decimal);
    check_twin(t, length, end, n, rig::parse_octal_n, rig::parse_octal);
    check_twin(t, length, end, n, rig::parse_hex_n, rig::parse_hex);
    check_twin(t, length, end, n, rig::parse_long_n, rig::parse_long);
    check_twin(
        t, length, end, n, [places](char* x, int16_t m) { return rig::parse_fixed_n(x, places, m); },
        [places](const char* x) { return rig::parse_fixed(x, places); });
    check_path(t);
    return 0;
}
