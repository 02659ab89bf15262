#!/bin/bash
# install-test.sh STEP BUILD PREFIX: the installed tree, as a user meets it.
#   install       cmake --install BUILD into PREFIX (afresh), and the tree holds its files
#   rigerr        the installed rigerr writes the same bytes and exits as the built one
#   man           both man pages render without a warning; rigerr(1)'s tables are the
#                 installed command's
#   find_package  examples/count built by find_package(rig) against PREFIX, and its test
#   pkg_config    examples/count built by its Makefile with pkg-config alone, and its test
#   readme        the README's "Using librig from C++" example, as written, at -O0, -O2
#                 and -O2 -flto
#   package       make package's .deb and tar.gz: their trees, and rigerr 3 34 run from
#                 the unpacked .deb
set -u
step=$1 build=$(realpath -m "$2") prefix=$(realpath -m "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
example=$source_dir/examples/count
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install:$step: $*" >&2; exit 1; }

# The files a user relies on, below a prefix.
tree_files="bin/rigerr lib/librig.a lib/librig_program.a lib/rig/near-window.ld
    lib/cmake/rig/rigConfig.cmake lib/cmake/rig/rigConfigVersion.cmake
    lib/cmake/rig/rig-targets.cmake lib/cmake/rig/rig-dos-targets.cmake
    lib/pkgconfig/rig.pc lib/pkgconfig/rig-program.pc
    lib/rig/dos/librig.a lib/rig/dos/dos.ld lib/rig/dos/dos-toolchain.cmake
    include/rig/dos/handles.h include/rig/platform/near.h include/rig/platform/emulated/machine.h
    share/man/man1/rigerr.1 share/man/man3/librig.3 share/doc/rig/format.md share/rig/dos/RIGERR.EXE"
has_tree() {  # root what
    for f in $tree_files; do [ -e "$1/$f" ] || fail "$2 has no $f"; done
}

# run PROGRAM WORDS...: stdout, stderr (as bytes, in octal) and the exit status.
run() {
    local program=$1
    shift
    "$program" "$@" >"$work/out" 2>"$work/err"
    echo "status $? out $(od -An -tx1 "$work/out" | tr -d ' \n') err $(od -An -tx1 "$work/err" | tr -d ' \n')"
}

case $step in
install)
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "cmake --install failed"; }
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
    "$prefix/bin/rigerr" 3 34 2>&-
    [ $? -eq 0 ] || fail "rigerr with standard error closed did not exit 0"
    echo "installed rigerr: the built one's bytes and status in $n cases; 0 with handle 2 closed"
    ;;
man)
    for page in man1/rigerr.1 man3/librig.3; do
        warnings=$(groff -t -man -ww -z "$prefix/share/man/$page" 2>&1)
        [ -z "$warnings" ] || fail "$page: $warnings"
        man -l "$prefix/share/man/$page" >"$work/page" 2>"$work/warnings" || fail "man -l $page failed"
        [ -s "$work/warnings" ] && fail "man -l $page: $(cat "$work/warnings")"
        [ -s "$work/page" ] || fail "man -l $page rendered nothing"
    done
    # The module and message tables (tbl rows "number<TAB>text") against the command.
    tables() { awk '/^\.TS/ { t++; next } /^\.TE/ { next } t == '"$1"' && /\t/' "$prefix/share/man/man1/rigerr.1"; }
    rows=0
    while IFS=$'\t' read -r number text; do
        text=${text//\\-/-}
        [ "$text" = "(none)" ] && expected="Dunarig: - Successful" || expected="Dunarig: $text? - Successful"
        got=$("$prefix/bin/rigerr" "$number" 0 2>&1 | tr -d '\r')
        [ "$got" = "$expected" ] || fail "rigerr(1) module $number: the page says '$expected', rigerr '$got'"
        rows=$((rows + 1))
    done < <(tables 1)
    while IFS=$'\t' read -r number text; do
        text=${text//\\-/-}
        got=$("$prefix/bin/rigerr" 21 "$number" 2>&1 | tr -d '\r')
        [ "$got" = "Dunarig: - $text" ] || fail "rigerr(1) message $number: the page says '$text', rigerr '$got'"
        rows=$((rows + 1))
    done < <(tables 2)
    [ $rows -eq 64 ] || fail "rigerr(1) lists $rows modules and messages, the catalogue has 22 and 42"
    echo "man pages: no warnings; rigerr(1)'s $rows rows are the command's"
    ;;
find_package)
    cp -r "$example" "$work/count"
    cmake -S "$work/count" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        >"$work/log" 2>&1 && cmake --build "$work/build" >>"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "examples/count did not build by find_package"; }
    grep -rq -- "$source_dir/src" "$work/build/CMakeFiles" && fail "the example's build reaches into the source tree"
    ctest --test-dir "$work/build" --output-on-failure --no-tests=error || fail "examples/count's test failed"
    ;;
pkg_config)
    cp -r "$example" "$work/count"
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig make -C "$work/count" CXXFLAGS="-O2 -Wall -Wextra -Werror" test ||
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
        (cd "$work" && PKG_CONFIG_PATH=$prefix/lib/pkgconfig eval "${build_line/g++/g++ $flags}") ||
            fail "'${build_line}' with $flags did not build"
        (cd "$work" && eval "$run_line") >"$work/output" || fail "'$run_line' built with $flags failed"
        cmp -s "$work/output" "$work/expected" || fail "built with $flags it printed '$(cat "$work/output")'"
    done
    echo "README example: builds and prints as shown at -O0, -O2 and -O2 -flto"
    ;;
package)
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/log" 2>&1) ||
        { cat "$work/log" >&2; fail "cpack failed"; }
    deb=$(ls "$work"/packages/*.deb 2>/dev/null) tgz=$(ls "$work"/packages/*.tar.gz 2>/dev/null)
    [ -f "$deb" ] && [ -f "$tgz" ] || fail "cpack made no .deb or no .tar.gz"
    dpkg-deb --field "$deb" Package Version Architecture >"$work/fields" || fail "the .deb has no control fields"
    [ "$(sed -n 's/^Package: //p' "$work/fields")" = rig ] || fail "the .deb is not the package rig: $(cat "$work/fields")"
    dpkg-deb -x "$deb" "$work/root" || fail "the .deb does not unpack"
    has_tree "$work/root/usr" "the .deb"
    mkdir "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz" --strip-components=1 || fail "the tar.gz does not unpack"
    has_tree "$work/tgz" "the tar.gz"
    [ "$(cd "$work/root/usr" && find . -type f | sort)" = "$(cd "$work/tgz" && find . -type f | sort)" ] ||
        fail "the .deb and the tar.gz hold different trees"
    [ "$(run "$work/root/usr/bin/rigerr" 3 34)" = "$(run "$build/rigerr" 3 34)" ] ||
        fail "rigerr 3 34 from the .deb differs from the built one"
    # Moved elsewhere, the tree's pkg-config files still name their own place.
    [ "$(PKG_CONFIG_PATH=$work/tgz/lib/pkgconfig pkg-config --variable=libdir rig)" -ef "$work/tgz/lib" ] ||
        fail "rig.pc in the unpacked tar.gz does not point at its own lib"
    echo "packages: $(basename "$deb") and $(basename "$tgz") hold the tree; rigerr 3 34 runs from the .deb"
    ;;
*)
    fail "no such step"
    ;;
esac
