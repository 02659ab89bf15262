// The compile-time check of constant format texts, tested where it acts: at compile time,
// on both targets. `formats<F, Args...>` says whether format_string(buffer, F{}, args...)
// is a well-formed call; a mismatched call is ill-formed, so every `!formats` below is a
// call that does not compile.
#include <cstddef>
#include <cstdint>

#include "rig/format/format.h"
#include "rig/format/print.h"

namespace rig::test {

namespace {

using namespace rig::literals;

template <class Format, class... Args>
concept formats = requires(char* buffer, Format format, Args... args) { format_string(buffer, format, args...); };

template <class Format, class... Args>
concept prints = requires(Format format, Args... args) {
    print_console(format, args...);
    print_handle(int16_t{2}, format, args...);
    format_bytes(static_cast<char*>(nullptr), format, args...);
};

using Report = decltype("%s: %s? - %s\r\n"_fmt);
static_assert(formats<Report, const char*, const char*, const char*>);
static_assert(formats<Report, char*, const char*, std::nullptr_t>);
static_assert(!formats<Report, const char*, const char*>, "too few arguments");
static_assert(!formats<Report, const char*, const char*, const char*, const char*>, "too many");
static_assert(!formats<Report, const char*, FarPtr, const char*>, "a far text for %s");
static_assert(!formats<Report, const char*, uint16_t, const char*>, "a number for %s");
static_assert(prints<Report, const char*, const char*, const char*>);
static_assert(!prints<Report, const char*>);

// Widths of numbers: 16 bits, or 32 after L and T.
static_assert(formats<decltype("%D%U%X%B%O%Z"_fmt), int16_t, uint16_t, uint16_t, int16_t, uint16_t, int16_t>);
static_assert(!formats<decltype("%D"_fmt), int32_t>, "a 32-bit value for %D");
static_assert(!formats<decltype("%D"_fmt), int>, "plain int is 32 bits here");
static_assert(!formats<decltype("%D"_fmt), char>, "a character for %D");
static_assert(!formats<decltype("%D"_fmt), uint8_t>, "not a 16-bit type");
static_assert(!formats<decltype("%D"_fmt), long long>, "not a fixed-width argument");
static_assert(formats<decltype("%LD%lu%TX%LTD"_fmt), int32_t, uint32_t, uint32_t, int32_t>);
static_assert(!formats<decltype("%LD"_fmt), int16_t>, "a 16-bit value for %LD");

// Characters, texts, doubles, stars and letters outside the set.
static_assert(formats<decltype("%C%C"_fmt), char, uint16_t>);
static_assert(formats<decltype("%LC"_fmt), uint32_t>);
static_assert(!formats<decltype("%C"_fmt), const char*>);
static_assert(formats<decltype("%S%M%V%LS%LV"_fmt), const char*, const char*, const char*, FarPtr, FarPtr>);
static_assert(!formats<decltype("%LS"_fmt), const char*>, "a near text for %LS");
static_assert(formats<decltype("%F%LF"_fmt), double, double>);
static_assert(!formats<decltype("%F"_fmt), float>);
static_assert(!formats<decltype("%F"_fmt), uint32_t, uint32_t>, "four words, but not a double");
static_assert(formats<decltype("%*.*S|%-*D"_fmt), int16_t, uint16_t, const char*, int16_t, int16_t>);
static_assert(!formats<decltype("%*D"_fmt), int16_t>, "the star's word is missing");
static_assert(formats<decltype("%%|%q|%5!"_fmt)>);
static_assert(formats<decltype("%L%"_fmt), uint32_t>);
static_assert(formats<decltype("%L%"_fmt), FarPtr>);
static_assert(!formats<decltype("%L%"_fmt)>, "L takes two words whatever the letter");

// A constant format text that ends inside a directive does not compile.
static_assert(!formats<decltype("100%"_fmt)>);
static_assert(!formats<decltype("%-05.2L"_fmt)>);
static_assert(!formats<decltype("%*"_fmt), int16_t>);

// A format built at run time is accepted unchecked, its arguments still fixed-width.
static_assert(formats<const char*, int16_t, int32_t, FarPtr, double, char>);
static_assert(!formats<const char*, long long>);
static_assert(!formats<const char*, float>);
static_assert(!formats<const char*, uint8_t>);

// The checked form and format_text name the same thing.
static_assert(formats<decltype(format_text<"%D">), int16_t>);

}  // namespace

}  // namespace rig::test
