#!/bin/sh
# layers-test.sh [SRC]: every #include in SRC against the layers' one direction, naming the
# file and the include that goes against it. Without SRC: the tree's src/, and then small
# planted trees, each with one include against the direction, which must be refused by name.
# The layers, top down:
#   system  src/ outside src/platform/emulated/ (the library, the command, realmode/)
#   board   emulated/board/: the assembly of a machine (boot, main), above what it assembles
#   seam    emulated/seam/: the seam's functions on the emulated PC
#   dos     emulated/dos/: the small DOS
#   pc      emulated/pc/: the PC
#   os      emulated/os/: the host OS, every POSIX and Linux call; nothing of the emulated PC
# and the shared headers every emulated layer but os may include: the seam's (platform.h,
# near.h, far_ptr.h) and the emulated machine's own (emulated/*.h: machine.h, memory_map.h);
# they include nothing of the layers but the seam's inline scan (arch/scan.h).
# emulated/arch/FORM/ holds a processor's forms of pieces of other layers, included as
# "rig/arch/NAME.h" (CMake chooses the form); each counts in the layer whose piece it is:
# direct_write (os: one write(2) made directly), scan (seam).
# A header of the POSIX or Linux interface (unistd.h, fcntl.h, sys/, linux/, signals,
# threads...) may be included in os/ only.
set -u
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)/src}
planted=${1:+no}
[ -d "$src/platform/emulated" ] || { echo "layers-test: no src/platform/emulated under $src" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The layer of a file or an include, by its path from src/ (an include's without its rig/).
layer_of() {
    case $1 in
    platform/emulated/board/*) echo board ;;
    platform/emulated/seam/*) echo seam ;;
    platform/emulated/dos/*) echo dos ;;
    platform/emulated/pc/*) echo pc ;;
    platform/emulated/os/*) echo os ;;
    platform/emulated/arch/*/arch/direct_write.h | arch/direct_write.h) echo os ;;
    platform/emulated/arch/*/arch/scan.h | platform/emulated/arch/*/scan.cpp | arch/scan.h) echo seam ;;
    platform/emulated/*/*) echo unknown ;;
    platform/emulated/*) echo shared ;;
    platform/platform.h | platform/near.h | platform/far_ptr.h) echo shared ;;
    *) echo system ;;
    esac
}

# Whether a file of layer $1 may include one of layer $2.
allowed() {
    case "$1:$2" in
    system:system | system:shared) return 0 ;;
    shared:shared | shared:system) return 0 ;;
    board:board | board:seam | board:dos | board:pc | board:os | board:shared | board:system) return 0 ;;
    seam:seam | seam:dos | seam:pc | seam:os | seam:shared | seam:system) return 0 ;;
    dos:dos | dos:pc | dos:os | dos:shared | dos:system) return 0 ;;
    pc:pc | pc:os | pc:shared | pc:system) return 0 ;;
    os:os) return 0 ;;
    esac
    return 1
}

# The POSIX and Linux interface: kept to os/.
host_header() {
    case $1 in
    unistd.h | fcntl.h | sys/* | linux/* | asm/* | pthread.h | poll.h | dirent.h | ucontext.h | \
        signal.h | csignal | termios.h | dlfcn.h | sched.h | spawn.h | semaphore.h | \
        netinet/* | arpa/* | netdb.h | pwd.h | grp.h | elf.h | link.h | execinfo.h) return 0 ;;
    esac
    return 1
}

failed=0
refuse() {
    echo "layers-test: $1: #include $2: $3" >&2
    failed=1
}

cd "$src" || exit 1
list=$(find . -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' -o -name '*.S' \) | sed 's|^\./||' | sort)
for file in $list; do
    from=$(layer_of "$file")
    [ "$from" = unknown ] && refuse "$file" "(any)" "a folder of src/platform/emulated/ of no known layer"
    # Each include as `"path"` or `<path>`, in the order the file has them.
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$file" >"$work/includes"
    while read -r include; do
        name=$(printf '%s' "$include" | sed 's/^[<"]//; s/[>"]$//')
        # The library's headers as a program includes them, "rig/" and the path from src/
        # (<rig/...> alike); any other "..." include is not one of src/'s.
        case $include in
        \<rig/* | \"rig/*) ;;
        \<*)
            if host_header "$name" && [ "$from" != os ]; then
                refuse "$file" "$include" "a header of the host OS outside src/platform/emulated/os/"
            fi
            continue
            ;;
        *)
            refuse "$file" "$include" "not the library's form \"rig/PATH\" (PATH from src/)"
            continue
            ;;
        esac
        name=${name#rig/}
        to=$(layer_of "$name")
        if [ "$from" = shared ] && [ "$name" = arch/scan.h ]; then continue; fi
        if ! allowed "$from" "$to"; then
            refuse "$file" "$include" "the $from layer may not include the $to layer"
        fi
    done <"$work/includes"
done
# Every signal librig takes, names or holds lies in os/, and librig(3) (LAYERS_MAN: another
# page) names each of them:
# the signals in code (not in comments) of src/, as SIGNAME or SIGRTMAX - N.
man=${LAYERS_MAN:-$src/../docs/librig.3.in}
signals_in() {  # signals_in FILE...: each signal named in code, one a line
    sed 's|//.*||' "$@" | grep -oE '\bSIG[A-Z]+\b( - [0-9]+)?' | grep -vE '^SIG_|^SIGRTMIN$' | sed 's/ - /-/' | sort -u
}
for file in $list; do
    case $file in platform/emulated/os/*) continue ;; esac
    for signal in $(signals_in "$file"); do
        echo "layers-test: $file: $signal: a signal outside src/platform/emulated/os/" >&2
        failed=1
    done
done
os_files=$(echo "$list" | grep '^platform/emulated/os/')
if [ -n "$os_files" ]; then
    for signal in $(signals_in $os_files); do
        [ "$signal" = SIGRTMAX ] && continue
        named=$(printf '%s' "$signal" | sed 's/-/\\-/')  # as the page writes it: SIGRTMAX\-1
        if ! grep -qF -- "$named" "$man" 2>/dev/null; then
            echo "layers-test: $signal: taken in src/platform/emulated/os/ but not named in $(basename "$man")" >&2
            failed=1
        fi
    done
fi
[ "$failed" = 0 ] && echo "layers-test: $(echo "$list" | wc -l) files, every include in its direction"
[ "$failed" = 0 ] && [ -z "$planted" ] || exit "$failed"

# The planted trees: the layers' files with includes in their direction pass; each one
# include against it fails, naming the file and the include.
plant() {  # plant FILE LINE...: FILE (from src/) holding the #include lines given
    mkdir -p "$work/src/$(dirname "$1")"
    file=$1
    shift
    printf '%s\n' "$@" >"$work/src/$file"
}
fresh() {
    rm -rf "$work/src"
    plant platform/platform.h '#include <cstdint>' '#include "rig/platform/emulated/memory_map.h"'
    plant platform/emulated/memory_map.h '#include <cstdint>'
    plant dos/handles.h '#include "rig/platform/platform.h"'
    plant platform/emulated/board/boot.cpp '#include "rig/platform/emulated/dos/dos.h"' '#include "rig/platform/emulated/os/io.h"'
    plant platform/emulated/seam/interrupt.cpp '#include "rig/platform/emulated/dos/dos.h"' '#include "rig/platform/platform.h"'
    plant platform/emulated/dos/dos.h '#include "rig/platform/emulated/pc/cpu.h"' '#include "rig/platform/emulated/os/io.h"'
    plant platform/emulated/pc/cpu.h '#include "rig/platform/platform.h"' '#include "rig/platform/emulated/os/io.h"'
    plant platform/emulated/os/io.h '#include <unistd.h>' '#include <sys/mman.h>'
}
fresh
"$self" "$work/src" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; echo "layers-test: a planted tree in the direction was refused" >&2; exit 1; }
# refused FILE INCLUDE: the planted tree with FILE including INCLUDE fails, naming both.
refused() {
    fresh
    printf '#include %s\n' "$2" >>"$work/src/$1"
    if "$self" "$work/src" >/dev/null 2>"$work/err"; then
        echo "layers-test: $1 including $2 passed" >&2
        exit 1
    fi
    grep -qF "$1: #include $2" "$work/err" || { echo "layers-test: the refusal did not name $1 and $2: $(cat "$work/err")" >&2; exit 1; }
}
refused platform/emulated/os/io.h '"rig/platform/emulated/dos/open_files.h"'
refused platform/emulated/os/io.h '"rig/platform/emulated/memory_map.h"'
refused platform/emulated/pc/cpu.h '"rig/platform/emulated/dos/dos.h"'
refused platform/emulated/pc/cpu.h '"rig/platform/emulated/seam/far.h"'
refused platform/emulated/dos/dos.h '"rig/platform/emulated/board/boot.h"'
refused platform/emulated/dos/dos.h '<fcntl.h>'
refused platform/emulated/seam/interrupt.cpp '<csignal>'
refused platform/emulated/board/boot.cpp '<sys/time.h>'
refused platform/platform.h '"rig/platform/emulated/pc/ram.h"'
refused dos/handles.h '"rig/platform/emulated/dos/dos.h"'
refused dos/handles.h '<unistd.h>'
refused platform/emulated/memory_map.h '"rig/platform/emulated/pc/ram.h"'
refused platform/emulated/pc/cpu.h '<rig/platform/emulated/dos/dos.h>'
# An include of the library by its old path, from src/ without rig/, is refused too.
refused dos/handles.h '"platform/far_ptr.h"'
# A signal outside os/, and one in os/ that the page does not name, are refused too.
fresh
printf 'int ours = SIGBUS;\n' >>"$work/src/platform/emulated/dos/dos.h"
"$self" "$work/src" >/dev/null 2>"$work/err" && { echo "layers-test: SIGBUS in dos/ passed" >&2; exit 1; }
grep -qF "platform/emulated/dos/dos.h: SIGBUS: a signal outside" "$work/err" || { cat "$work/err" >&2; exit 1; }
fresh
printf 'int ours = SIGRTMAX - 3; // SIGUSR1 in a comment\n' >>"$work/src/platform/emulated/os/io.h"
printf '.B SIGRTMAX\\-2\n' >"$work/page"
LAYERS_MAN=$work/page "$self" "$work/src" >/dev/null 2>"$work/err" && { echo "layers-test: an unnamed signal passed" >&2; exit 1; }
grep -qF "SIGRTMAX-3: taken in src/platform/emulated/os/ but not named" "$work/err" && ! grep -q SIGUSR1 "$work/err" ||
    { cat "$work/err" >&2; exit 1; }
printf '.B SIGRTMAX\\-3\n' >"$work/page"
LAYERS_MAN=$work/page "$self" "$work/src" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
echo "layers-test: each planted include and signal against the direction refused"
