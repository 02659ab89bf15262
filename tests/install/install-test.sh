#!/bin/bash
# install-test.sh STEP BUILD PREFIX [DOS-BUILD]: the installed tree, as a user meets it.
#   install       cmake --install BUILD and DOS-BUILD into PREFIX (afresh), as make install
#                 does, and the tree holds its files
#   rigerr        the installed rigerr writes the same bytes and exits as the built one
#   man           both man pages render without a warning, their headers name the
#                 project's version and a date; rigerr(1)'s tables are the installed command's
#   headers       each installed header compiles alone with PREFIX/include the only include
#                 folder, reading nothing outside include/rig: with g++ and clang++ for Linux,
#                 and, the emulated PC's headers taken away, with the DOS kit's toolchain
#   find_package  examples/count built by find_package(rig) against PREFIX, and its test
#   pkg_config    examples/count built by its Makefile with pkg-config alone, and its test
#   readme        the README's "Using librig from C++" example, as written, at -O0, -O2
#                 and -O2 -flto
#   package       make package's .deb, rig-dbgsym .ddeb and tar.gz (left in
#                 BUILD/install-test-packages): their trees; the .deb's rigerr stripped,
#                 run, and its debug file found by build-id and read; its libraries
#                 stripped and linked by examples/count; its changelog and gzip headers
#   lintian       lintian finds no error or warning in the .deb and the .ddeb, and every
#                 override in use (skipped, 77, where lintian is not installed and not CI)
#   links         programs on librig as users link them: GNU ld and lld (gold refused at
#                 link time), --gc-sections, PIE, static and static-pie, librig inside a
#                 shared library called from C, a program started by the dynamic loader,
#                 one with its own SIGSEGV and SIGBUS handlers that formats a text running
#                 past FFFFh, one with 2,000 constant format texts, and texts that
#                 overflow the data segment refused at the link (g++ and clang++)
# Cross-built (the arm64 preset's tests), RIG_INSTALL_EMULATOR runs the programs (qemu-user),
# RIG_INSTALL_CXX, _CC and _TOOLCHAIN are the user's compilers and CMake toolchain file
# (clang++ is given the target g++ names); pkg-config and find_package then search the
# prefix alone, as nothing of the host's may be linked.
set -u
step=$1 build=$(realpath -m "$2") prefix=$(realpath -m "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
example=$source_dir/examples/count
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install:$step: $*" >&2; exit 1; }
# The Linux library's folder below the prefix (lib/x86_64-linux-gnu), as the build has it.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] || fail "$build/CMakeCache.txt names no CMAKE_INSTALL_LIBDIR"
packages=$build/install-test-packages

emulator=${RIG_INSTALL_EMULATOR:-}
cxx=${RIG_INSTALL_CXX:-g++} cc=${RIG_INSTALL_CC:-gcc}
clangxx=clang++ lld=-fuse-ld=lld
if [ -n "$emulator" ]; then
    clangxx="clang++ --target=$($cxx -dumpmachine)"
    # A cross g++ looks for lld by the target's name (aarch64-linux-gnu-ld.lld), which Debian's
    # lld does not give: by its plain name in a folder of its own.
    mkdir "$work/lld-bin" && ln -s "$(command -v ld.lld)" "$work/lld-bin/ld.lld"
    lld="-fuse-ld=lld -B$work/lld-bin/"
fi
if [ -n "${RIG_INSTALL_TOOLCHAIN:-}" ]; then
    cross_cmake=(-DCMAKE_TOOLCHAIN_FILE="$RIG_INSTALL_TOOLCHAIN" -DCMAKE_FIND_ROOT_PATH="$prefix")
    export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
else
    cross_cmake=()
fi
# runs PROGRAM WORDS...: the program, through the emulator where there is one.
runs() { $emulator "$@"; }

# The files a user relies on, below a prefix.
tree_files="bin/rigerr $libdir/librig.a $libdir/librig_program.a $libdir/rig/near-window.ld
    lib/cmake/rig/rigConfig.cmake lib/cmake/rig/rigConfigVersion.cmake
    lib/cmake/rig/rig-targets.cmake lib/cmake/rig/rig-dos-targets.cmake
    $libdir/pkgconfig/rig.pc $libdir/pkgconfig/rig-program.pc
    lib/rig/dos/librig.a lib/rig/dos/dos.ld lib/rig/dos/dos-toolchain.cmake
    include/rig/dos/handles.h include/rig/platform/near.h include/rig/platform/emulated/machine.h
    share/man/man1/rigerr.1.gz share/man/man3/librig.3.gz share/doc/rig/format.md
    share/doc/rig/copyright share/doc/rig/changelog.gz share/rig/dos/RIGERR.EXE"
has_tree() {  # root what
    for f in $tree_files; do [ -e "$1/$f" ] || fail "$2 has no $f"; done
}

# run PROGRAM WORDS...: stdout, stderr (as bytes, in octal) and the exit status.
run() {
    local program=$1
    shift
    runs "$program" "$@" >"$work/out" 2>"$work/err"
    echo "status $? out $(od -An -tx1 "$work/out" | tr -d ' \n') err $(od -An -tx1 "$work/err" | tr -d ' \n')"
}

case $step in
install)
    rm -rf "$prefix"
    for tree in "$build" "${4:?the DOS build}"; do
        cmake --install "$tree" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cmake --install $tree failed"; }
    done
    has_tree "$prefix" "the installed tree"
    [ -x "$prefix/bin/rigerr" ] || fail "bin/rigerr is not executable"
    [ "$(head -c 2 "$prefix/share/rig/dos/RIGERR.EXE")" = MZ ] || fail "RIGERR.EXE is not an MZ program"
    echo "installed into $prefix"
    ;;
rigerr)
    # A few rows of the report table (tests/commands/report.txt), and standard error closed.
    n=0
    for words in "3 34" "" "21 5" "0 99" "65539 34" "x y z"; do
        built=$(run "$build/rigerr" $words)
        installed=$(run "$prefix/bin/rigerr" $words)
        [ "$built" = "$installed" ] || fail "rigerr $words: built gave '$built', installed '$installed'"
        n=$((n + 1))
    done
    [ "$(run "$prefix/bin/rigerr" 3 34)" = "status 0 out  err $(printf 'Dunarig: RigJOBS? - Tasker not loaded\r\n' | od -An -tx1 | tr -d ' \n')" ] ||
        fail "rigerr 3 34 did not write the report line"
    runs "$prefix/bin/rigerr" 3 34 2>&-
    [ $? -eq 0 ] || fail "rigerr with standard error closed did not exit 0"
    echo "installed rigerr: the built one's bytes and status in $n cases; 0 with handle 2 closed"
    ;;
man)
    version=$(sed -n 's/^project(rig VERSION \([0-9][0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
    for page in man1/rigerr.1.gz man3/librig.3.gz; do
        warnings=$(gzip -dc "$prefix/share/man/$page" | groff -t -man -ww -z 2>&1)
        [ -z "$warnings" ] || fail "$page: $warnings"
        man -l "$prefix/share/man/$page" >"$work/page" 2>"$work/warnings" || fail "man -l $page failed"
        [ -s "$work/warnings" ] && fail "man -l $page: $(cat "$work/warnings")"
        [ -s "$work/page" ] || fail "man -l $page rendered nothing"
        # .TH NAME SECTION DATE SOURCE: the commit's date and "rig VERSION" put in when
        # configured, VERSION the CMake project's.
        header=$(gzip -dc "$prefix/share/man/$page" | sed -n 's/^\.TH [A-Z]* [0-9] "\([^"]*\)" "\([^"]*\)".*/\1|\2/p')
        [[ ${header%%|*} =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && [ "${header#*|}" = "rig $version" ] ||
            fail "$page: its header gives '$header', not a date and 'rig $version'"
    done
    # The module and message tables (tbl rows "number<TAB>text") against the command.
    tables() { gzip -dc "$prefix/share/man/man1/rigerr.1.gz" | awk '/^\.TS/ { t++; next } /^\.TE/ { next } t == '"$1"' && /\t/'; }
    rows=0
    while IFS=$'\t' read -r number text; do
        text=${text//\\-/-}
        [ "$text" = "(none)" ] && expected="Dunarig: - Successful" || expected="Dunarig: $text? - Successful"
        got=$(runs "$prefix/bin/rigerr" "$number" 0 2>&1 | tr -d '\r')
        [ "$got" = "$expected" ] || fail "rigerr(1) module $number: the page says '$expected', rigerr '$got'"
        rows=$((rows + 1))
    done < <(tables 1)
    while IFS=$'\t' read -r number text; do
        text=${text//\\-/-}
        got=$(runs "$prefix/bin/rigerr" 21 "$number" 2>&1 | tr -d '\r')
        [ "$got" = "Dunarig: - $text" ] || fail "rigerr(1) message $number: the page says '$text', rigerr '$got'"
        rows=$((rows + 1))
    done < <(tables 2)
    [ $rows -eq 64 ] || fail "rigerr(1) lists $rows modules and messages, the catalogue has 22 and 42"
    echo "man pages: no warnings; rigerr(1)'s $rows rows are the command's"
    ;;
headers)
    . "$source_dir/tests/install/headers.sh"
    compile_headers "$prefix" "$work" $cxx || fail "the installed headers, for Linux"
    linux=$headers_checked
    compile_headers "$prefix" "$work" $clangxx || fail "the installed headers, for Linux with clang++"
    # The DOS kit's compiler and flags, as its toolchain file sets them; its headers are the
    # tree's but the emulated PC's.
    printf 'include(${TOOLCHAIN})\nmessage("${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS_INIT}")\n' >"$work/flags.cmake"
    dos_cxx=$(cmake -DTOOLCHAIN="$prefix/lib/rig/dos/dos-toolchain.cmake" -P "$work/flags.cmake" 2>&1) || fail "the DOS kit's toolchain file did not give its compiler: $dos_cxx"
    mkdir -p "$work/dos" && cp -r "$prefix/include" "$work/dos/" && rm -rf "$work/dos/include/rig/platform/emulated" "$work/dos/include/rig/arch"
    compile_headers "$work/dos" "$work" $dos_cxx || fail "the installed headers but the emulated PC's, for DOS ($dos_cxx)"
    echo "headers: $linux compile alone for Linux (g++, clang++), $headers_checked for DOS, from include/rig alone"
    ;;
find_package)
    cp -r "$example" "$work/count"
    cmake -S "$work/count" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${cross_cmake[@]}" \
        >"$work/log" 2>&1 && cmake --build "$work/build" >>"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "examples/count did not build by find_package"; }
    grep -rq -- "$source_dir/src" "$work/build/CMakeFiles" && fail "the example's build reaches into the source tree"
    ctest --test-dir "$work/build" --output-on-failure --no-tests=error || fail "examples/count's test failed"
    ;;
pkg_config)
    cp -r "$example" "$work/count"
    PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig make -C "$work/count" CXX="$cxx" RUN="$emulator" CXXFLAGS="-O2 -Wall -Wextra -Werror" test ||
        fail "examples/count did not build or run by pkg-config"
    ;;
readme)
    # The first C++ block of the section, and its shell block: "$ g++ ..." builds, "$ ./x"
    # runs, the lines after it are what the run must print.
    section=$(awk '/^## /{ on = ($0 == "## Using librig from C++") } on' "$source_dir/README.md")
    [ -n "$section" ] || fail "README.md has no section 'Using librig from C++'"
    awk '/^```cpp/{ n++; if (n == 1) { on = 1; next } } /^```/{ on = 0 } on' <<<"$section" >"$work/hello.cpp"
    awk '/^```sh/{ n++; if (n == 1) { on = 1; next } } /^```/{ on = 0 } on' <<<"$section" >"$work/commands"
    build_line=$(sed -n 's/^\$ \(g++ .*\)/\1/p' "$work/commands")
    run_line=$(sed -n 's/^\$ \(\.\/.*\)/\1/p' "$work/commands")
    sed -n '/^\$ \.\//,$p' "$work/commands" | tail -n +2 >"$work/expected"
    [ -s "$work/hello.cpp" ] && [ -n "$build_line" ] && [ -n "$run_line" ] && [ -s "$work/expected" ] ||
        fail "the README example has no program, build line, run line or output"
    for flags in "-O0" "-O2" "-O2 -flto"; do
        (cd "$work" && PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig eval "${build_line/g++/$cxx $flags}") ||
            fail "'${build_line}' with $flags did not build"
        (cd "$work" && eval "$emulator $run_line") >"$work/output" || fail "'$run_line' built with $flags failed"
        cmp -s "$work/output" "$work/expected" || fail "built with $flags it printed '$(cat "$work/output")'"
    done
    echo "README example: builds and prints as shown at -O0, -O2 and -O2 -flto"
    ;;
package)
    rm -rf "$packages"
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$work/log" 2>&1) ||
        { cat "$work/log" >&2; fail "cpack failed"; }
    rm -rf "$packages/_CPack_Packages"
    deb=$(ls "$packages"/*.deb 2>/dev/null) ddeb=$(ls "$packages"/*.ddeb 2>/dev/null) tgz=$(ls "$packages"/*.tar.gz 2>/dev/null)
    [ -f "$deb" ] && [ -f "$ddeb" ] && [ -f "$tgz" ] || fail "cpack made no .deb, no .ddeb or no .tar.gz"
    dpkg-deb --field "$deb" Package Version Architecture >"$work/fields" || fail "the .deb has no control fields"
    [ "$(sed -n 's/^Package: //p' "$work/fields")" = rig ] || fail "the .deb is not the package rig: $(cat "$work/fields")"
    # Of the architecture its compiler builds for, which a cross build's host is not.
    arch=$(dpkg-architecture -t "$($cxx -dumpmachine)" -qDEB_HOST_ARCH 2>/dev/null)
    [ "$(sed -n 's/^Architecture: //p' "$work/fields")" = "$arch" ] ||
        fail "the .deb is not of $arch, which $cxx builds for: $(cat "$work/fields")"
    version=$(sed -n 's/^Version: //p' "$work/fields")
    dpkg-deb -x "$deb" "$work/root" || fail "the .deb does not unpack"
    has_tree "$work/root/usr" "the .deb"
    mkdir "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz" --strip-components=1 || fail "the tar.gz does not unpack"
    has_tree "$work/tgz" "the tar.gz"
    [ -f "$work/root/usr/share/lintian/overrides/rig" ] || fail "the .deb has no lintian overrides"
    [ "$(cd "$work/root/usr" && find . -type f ! -path ./share/lintian/overrides/rig | sort)" = \
      "$(cd "$work/tgz" && find . -type f | sort)" ] || fail "the .deb and the tar.gz hold different trees"
    [ "$(run "$work/root/usr/bin/rigerr" 3 34)" = "$(run "$build/rigerr" 3 34)" ] ||
        fail "rigerr 3 34 from the .deb differs from the built one"
    # Moved elsewhere, the tree's pkg-config files still name their own place.
    [ "$(PKG_CONFIG_PATH=$work/tgz/$libdir/pkgconfig pkg-config --variable=libdir rig)" -ef "$work/tgz/$libdir" ] ||
        fail "rig.pc in the unpacked tar.gz does not point at its own $libdir"

    # The .deb's rigerr: stripped, the built program's code, and its debug file in rig-dbgsym
    # found by its build-id, where rig::main's address reads as a line of its source.
    tool() { sed -n "s/^CMAKE_$1:FILEPATH=//p" "$build/CMakeCache.txt"; }
    readelf=$(tool READELF) objcopy=$(tool OBJCOPY) nm=$(tool NM) addr2line=$(tool ADDR2LINE)
    program=$work/root/usr/bin/rigerr
    "$readelf" -SW "$program" | grep -qE '\] \.(symtab|debug_|comment) ' && fail "the .deb's rigerr is not stripped"
    "$objcopy" -O binary --only-section=.text "$program" "$work/text.deb" &&
        "$objcopy" -O binary --only-section=.text "$build/rigerr" "$work/text.built" &&
        cmp -s "$work/text.deb" "$work/text.built" || fail "the .deb's rigerr has not the built one's code"
    id=$("$readelf" -n "$program" | sed -n 's/^ *Build ID: //p')
    [ -n "$id" ] || fail "the .deb's rigerr has no build-id"
    dpkg-deb --field "$ddeb" Package Depends Build-Ids >"$work/debug-fields" || fail "the .ddeb has no control fields"
    [ "$(cat "$work/debug-fields")" = "Package: rig-dbgsym"$'\n'"Depends: rig (= $version)"$'\n'"Build-Ids: $id" ] ||
        fail "the .ddeb is not rig-dbgsym for rig $version and build-id $id: $(cat "$work/debug-fields")"
    dpkg-deb -x "$ddeb" "$work/debug" || fail "the .ddeb does not unpack"
    debug=$work/debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -f "$debug" ] || fail "the .ddeb has no $(basename "$debug") for build-id $id"
    [ "$("$readelf" -n "$debug" | sed -n 's/^ *Build ID: //p')" = "$id" ] || fail "the debug file's build-id is not rigerr's"
    "$readelf" -p .gnu_debuglink "$program" | grep -qF "${id:2}.debug" || fail "rigerr's debug link does not name its debug file"
    address=$("$nm" -C "$debug" | awk '$2 == "T" && $3 ~ /^rig::main\(/ { print $1 }')
    [ -n "$address" ] || fail "the debug file has no symbol rig::main"
    # (The line's file under LTO is named <artificial> by addr2line; gdb names main.cpp.)
    read -r -d '' function line < <("$addr2line" -f -C -e "$debug" "0x$address")
    [[ $function == "rig::main("* && $line == *:[1-9]* ]] ||
        fail "rig::main's address $address reads as '$function' at '$line' in the debug file"

    # Its libraries: stripped of debug information, and a program links them, with LTO and without.
    for archive in librig.a librig_program.a; do
        "$readelf" -SW "$work/root/usr/$libdir/$archive" | grep -qE '\] \.(debug_|comment)' &&
            fail "the .deb's $archive is not stripped of its debug information"
    done
    for flags in "-O2" "-O2 -flto"; do
        rm -rf "$work/count" && cp -r "$example" "$work/count"
        PKG_CONFIG_PATH=$work/root/usr/$libdir/pkgconfig make -s -C "$work/count" CXX="$cxx" RUN="$emulator" \
            CXXFLAGS="$flags -Wall -Wextra -Werror" test \
            >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "examples/count did not build with $flags or run on the .deb's tree"; }
    done

    # Debian's changelog, its latest entry the package's version; gzip -9n: no name or time
    # in a header, the most compression (byte 3, flags; 4-7, time; 8, 2 for -9).
    gzip -dc "$work/root/usr/share/doc/rig/changelog.gz" >"$work/changelog" || fail "changelog.gz does not unpack"
    [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1)" = "$version" ] ||
        fail "changelog.gz is not a Debian changelog whose latest entry is $version"
    while read -r file; do
        header=$(od -An -tx1 -N9 "$file" | tr -d ' \n')
        [ "${header:6}" = 000000000002 ] || fail "${file#$work/root/} has a gzip header of $header, not gzip -9n's"
    done < <(find "$work/root" -name '*.gz')
    echo "packages: $(basename "$deb"), $(basename "$ddeb") and $(basename "$tgz") hold the tree; rigerr 3 34" \
         "runs from the .deb, stripped, its debug file found by build-id $id; count links its libraries"
    ;;
lintian)
    if ! command -v lintian >/dev/null 2>&1; then
        [ -n "${CI:-}" ] && fail "lintian is not installed, and CI must run it"
        echo "*** install:lintian SKIPPED: lintian is not installed"
        exit 77
    fi
    deb=$(ls "$packages"/*.deb 2>/dev/null) ddeb=$(ls "$packages"/*.ddeb 2>/dev/null)
    [ -f "$deb" ] && [ -f "$ddeb" ] || fail "no .deb or .ddeb in $packages (install:package makes them)"
    lintian -I --tag-display-limit 0 "$deb" "$ddeb" >"$work/report" 2>"$work/errors"
    status=$?
    found=$(grep -E '^[EW]: |: (unused|mismatched)-override' "$work/report")
    [ -z "$found" ] || fail "lintian:"$'\n'"$found"
    [ $status -eq 0 ] || fail "lintian exited $status: $(cat "$work/errors")"
    echo "lintian: no error or warning in $(basename "$deb") and $(basename "$ddeb"); $(grep -c '^I: ' "$work/report") notes"
    ;;
links)
    export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
    cflags=$(pkg-config --cflags rig) libs=$(pkg-config --libs rig)
    cat >"$work/hello.cpp" <<'SOURCE'
#include <rig/dos/handles.h>
#include <rig/platform/emulated/machine.h>
#include <rig/platform/near.h>

int main() {
    rig::emulated::boot({});
    const char* const argv[] = {"hello", nullptr};
    rig::emulated::load_process(1, argv);
    rig::dos_write_string(1, rig::platform::near_text<"hello from librig\n">());
}
SOURCE
    # link NAME FLAGS...: hello.cpp built with FLAGS and run: it must print its line.
    link() {
        local name=$1
        shift
        $cxx -O2 $cflags "$@" -o "$work/$name" "$work/hello.cpp" $libs 2>"$work/log" ||
            { cat "$work/log" >&2; fail "hello linked with $* did not link"; }
        [ "$(runs "$work/$name")" = "hello from librig" ] || fail "hello linked with $* did not print its line"
    }
    link bfd -fuse-ld=bfd
    link lld $lld
    link gc -ffunction-sections -fdata-sections -Wl,--gc-sections
    link lto -flto
    link pie -fPIE -pie
    link no_pie -fno-pie -no-pie
    link static -static
    link static_pie -static-pie
    # Started by the dynamic loader by name, as a debugger or a wrapper may start it.
    loader=$(sed -n 's/^ *\[Requesting program interpreter: \(.*\)\]$/\1/p' < <(readelf -lW "$work/pie"))
    # Cross-built, the target's loader lies where its compiler finds it (the emulator does
    # not look for the program it is given below its root).
    [ -n "$emulator" ] && loader=$(realpath -m "$($cxx -print-file-name="$(basename "$loader")")")
    [ -x "$loader" ] || fail "the PIE names no program interpreter"
    [ "$(runs "$loader" "$work/pie")" = "hello from librig" ] || fail "hello started as $loader ./hello did not print its line"
    # gold cannot insert the data segment's sections: the link stops, saying why.
    if $cxx -O2 $cflags -fuse-ld=gold -o "$work/gold" "$work/hello.cpp" $libs 2>"$work/log"; then
        fail "a link with gold was not refused"
    fi
    line=$(sed -n 's/^.*near-window\.ld:\([0-9]*\):.*$/\1/p' "$work/log" | head -1)
    [ -n "$line" ] && sed -n "${line}p" "$prefix/$libdir/rig/near-window.ld" | grep -q 'GNU ld or lld' ||
        fail "gold's refusal does not point at a line that says to use GNU ld or lld: $(cat "$work/log")"

    # librig inside a shared library, called from a C program.
    cat >"$work/greet.cpp" <<'SOURCE'
#include <rig/dos/handles.h>
#include <rig/platform/emulated/machine.h>
#include <rig/platform/near.h>

extern "C" int greet() {
    rig::emulated::boot({});
    const char* const argv[] = {"greet", nullptr};
    rig::emulated::load_process(1, argv);
    return rig::dos_write_string(1, rig::platform::near_text<"hello from a shared librig\n">()) < 0;
}
SOURCE
    printf 'int greet(void);\nint main(void) { return greet(); }\n' >"$work/main.c"
    $cxx -O2 -fPIC -shared $cflags -o "$work/libgreet.so" "$work/greet.cpp" $libs 2>"$work/log" ||
        { cat "$work/log" >&2; fail "librig did not link into a shared library"; }
    $cc -O2 -o "$work/greet" "$work/main.c" -L"$work" -lgreet -Wl,-rpath,"$work" ||
        fail "the C program did not link with the shared library"
    [ "$(runs "$work/greet")" = "hello from a shared librig" ] || fail "librig in a shared library did not print its line"

    # A program with its own fault handlers formats a text that runs past offset FFFFh.
    cat >"$work/faults.cpp" <<'SOURCE'
#include <csignal>
#include <unistd.h>

#include <rig/dos/handles.h>
#include <rig/format/format.h>
#include <rig/platform/emulated/machine.h>
#include <rig/platform/near.h>

using namespace rig::literals;

void caught(int) {
    write(2, "a fault reached the program's handler\n", 38);
    _exit(3);
}

int main() {
    rig::emulated::boot({});
    const char* const argv[] = {"faults", nullptr};
    rig::emulated::load_process(1, argv);
    struct sigaction action {};
    action.sa_handler = caught;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
    const char text[] = "wrapped text";
    for (uint16_t i = 0; i < sizeof text; ++i) {
        rig::platform::far_write8(rig::make_far(rig::platform::data_segment(), static_cast<uint16_t>(0xFFF8 + i)), text[i]);
    }
    rig::platform::NearBuffer<64> out;
    rig::format_string(out.data(), "[%s]\n"_fmt, rig::platform::near_pointer<const char>(0xFFF8));
    rig::dos_write_string(1, out.data());
}
SOURCE
    $cxx -O2 $cflags -o "$work/faults" "$work/faults.cpp" $libs || fail "the program with fault handlers did not link"
    [ "$(runs "$work/faults")" = "[wrapped text]" ] || fail "a text past FFFFh under the program's own handlers did not format"

    # 2,000 distinct constant format texts in one program, in eight files built side by side
    # (checking a constant format text takes the compiler a while).
    for part in 0 1 2 3 4 5 6 7; do
        {
            printf '#include <rig/format/format.h>\n#include <rig/platform/near.h>\nusing namespace rig::literals;\n'
            printf 'uint32_t part_%d(char* out) {\n    uint32_t total = 0;\n' "$part"
            for i in $(seq $((part * 250 + 1)) $((part * 250 + 250))); do
                printf '    total += rig::format_string(out, "text %04d: %%D\\r\\n"_fmt, int16_t{%d});\n' "$i" "$i"
            done
            printf '    return total;\n}\n'
        } >"$work/texts_$part.cpp"
        $cxx -O1 $cflags -c -o "$work/texts_$part.o" "$work/texts_$part.cpp" 2>"$work/log_$part" &
    done
    wait
    {
        printf '#include <rig/dos/handles.h>\n#include <rig/format/format.h>\n#include <rig/platform/emulated/machine.h>\n'
        printf '#include <rig/platform/near.h>\nusing namespace rig::literals;\n'
        for part in 0 1 2 3 4 5 6 7; do printf 'uint32_t part_%d(char* out);\n' "$part"; done
        printf 'int main() {\n    rig::emulated::boot({});\n    const char* const argv[] = {"texts", nullptr};\n'
        printf '    rig::emulated::load_process(1, argv);\n    rig::platform::NearBuffer<64> out;\n'
        printf '    const uint32_t total = part_0(out.data()) + part_1(out.data()) + part_2(out.data()) + part_3(out.data()) +\n'
        printf '        part_4(out.data()) + part_5(out.data()) + part_6(out.data()) + part_7(out.data());\n'
        printf '    rig::format_string(out.data(), "%%LU\\n"_fmt, total);\n    rig::dos_write_string(1, out.data());\n'
        printf '    rig::dos_write_string(1, rig::platform::near_text<"text 2000">());\n}\n'
    } >"$work/texts.cpp"
    $cxx -O1 $cflags -o "$work/texts" "$work/texts.cpp" "$work"/texts_?.o $libs 2>"$work/log" ||
        { cat "$work"/log* >&2; fail "the program of 2,000 texts did not build"; }
    expected=$(for i in $(seq 1 2000); do printf 'text %04d: %d\r\n' "$i" "$i"; done | wc -c)
    [ "$(runs "$work/texts")" = "$expected"$'\n'"text 2000" ] || fail "the program of 2,000 texts printed '$(runs "$work/texts")', not $expected"

    # The room the texts keep in the data segment, counted at the link: 30 texts of 1,500
    # bytes used in two files fit once (counted twice they would not); 20 more overflow it.
    long_texts() {  # FIRST LAST: a function using texts FIRST to LAST, each 1,500 bytes
        printf 'uint32_t texts_%d_%d() {\n    uint32_t sum = 0;\n' "$1" "$2"
        for i in $(seq "$1" "$2"); do
            printf '    sum += static_cast<uint8_t>(rig::platform::near_text<"%04d%01496d">()[3]);\n' "$i" 0
        done
        printf '    return sum;\n}\n'
    }
    head='#include <rig/dos/handles.h>\n#include <rig/format/format.h>\n#include <rig/platform/emulated/machine.h>\n#include <rig/platform/near.h>\n'
    { printf "$head"; long_texts 1 30; } >"$work/room_a.cpp"
    { printf "$head"; long_texts 1 30 | sed 's/texts_1_30/again_1_30/'; } >"$work/room_b.cpp"
    { printf "$head"; long_texts 31 50; } >"$work/room_c.cpp"
    { printf "$head"; printf 'using namespace rig::literals;\nuint32_t texts_1_30();\nuint32_t again_1_30();\n'
      printf 'int main() {\n    rig::emulated::boot({});\n    const char* const argv[] = {"room", nullptr};\n'
      printf '    rig::emulated::load_process(1, argv);\n    rig::platform::NearBuffer<16> out;\n'
      printf '    rig::format_string(out.data(), "%%U\\n"_fmt, static_cast<uint16_t>(texts_1_30() + again_1_30()));\n'
      printf '    rig::dos_write_string(1, out.data());\n}\n'
    } >"$work/room.cpp"
    for mode in "" "-flto" "$lld" "clang++ $lld" "clang++ -flto $lld"; do
        compiler=$cxx
        case $mode in clang++*) compiler=$clangxx mode=${mode#clang++ } ;; esac
        $compiler -O1 $mode $cflags -o "$work/room" "$work"/room.cpp "$work"/room_[ab].cpp $libs 2>"$work/log" ||
            { cat "$work/log" >&2; fail "30 texts of 1,500 bytes in two files did not link with $compiler $mode"; }
        # The fourth byte of each text is its number's last digit: 3 x (0+1+...+9) and 30 x '0', in two files.
        [ "$(runs "$work/room")" = "$(( (3 * 45 + 30 * 48) * 2 ))" ] || fail "the texts kept in the room printed '$(runs "$work/room")' with $compiler $mode"
        if $compiler -O1 $mode $cflags -o "$work/over" "$work"/room.cpp "$work"/room_[abc].cpp $libs 2>"$work/log"; then
            fail "50 texts of 1,500 bytes linked with $compiler $mode, past the 64 KiB data segment"
        fi
        grep -q "does not fit the 64 KiB data segment" "$work/log" || { cat "$work/log" >&2; fail "the overflowing texts failed to link without the data segment's message"; }
    done
    echo "links: GNU ld, lld, gc-sections, LTO, PIE, no PIE, static, static-pie, the loader by name," \
         "a shared library from C, fault handlers past FFFFh, 2,000 texts," \
         "texts counted once at the link and their overflow refused there; gold refused"
    ;;
*)
    fail "no such step"
    ;;
esac
