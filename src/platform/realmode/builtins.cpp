// The compiler may emit calls to these even in freestanding code; nothing else provides
// them on real DOS.
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    // A zero count ends here as well, since d is then either at or below s or at or above s + 0,
    // so count - 1 below never wraps.
    if (d <= s || d >= s + count) return memcpy(destination, source, count);
    d += count - 1;
    s += count - 1;
    // With s at 100, d at 102 and count 4, the byte at 103 is moved before the one from 101 lands
    // on it. cld must follow, because compiled code and the forward copies expect the direction
    // flag clear.
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

}  // extern "C"
