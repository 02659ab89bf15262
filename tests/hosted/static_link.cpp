// The suite links statically (see CMakeLists.txt). GoogleTest can stream its results to a
// host over the network, which the suite never asks of it; the C library's name lookup
// behind that cannot work in a static program, so this one answers that it failed.
#include <netdb.h>

extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** result) {
    *result = nullptr;
    return EAI_FAIL;
}
extern "C" void freeaddrinfo(addrinfo*) {}
