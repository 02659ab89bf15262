# headers.sh, sourced: compile_headers PREFIX WORK COMPILER FLAGS... compiles a program of one
# line, `#include <rig/PATH>`, for each header in PREFIX/include/rig, with PREFIX/include the
# only folder on its include path, and checks that every header it read of its own (not the
# compiler's) lies in PREFIX/include/rig. It prints what fails, each on a line, and fails
# if anything does; $headers_checked: the number of headers that passed.
compile_headers() {
    local prefix=$1 work=$2 status=0 header deps
    shift 2
    headers_checked=0
    for header in $(cd "$prefix/include" && find rig -name '*.h' | sort); do
        printf '#include <%s>\n' "$header" >"$work/one_header.cpp"
        if ! "$@" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$prefix/include" -MMD -MF "$work/one_header.d" \
            -MT one_header "$work/one_header.cpp" 2>"$work/one_header.log"; then
            echo "<$header> alone does not compile with $*: $(head -3 "$work/one_header.log")"
            status=1
            continue
        fi
        # The dependency list: "one_header: FILE FILE ...", continued by backslashes.
        deps=$(sed 's/\\$//' "$work/one_header.d" | tr ' ' '\n' | sed '/^$/d; /^one_header:$/d; \|/one_header\.cpp$|d')
        for dep in $deps; do
            case $(realpath -m "$dep") in
            "$(realpath -m "$prefix/include/rig")"/*) ;;
            *)
                echo "<$header> reads $dep, outside $prefix/include/rig"
                status=1
                ;;
            esac
        done
        headers_checked=$((headers_checked + 1))
    done
    return $status
}
