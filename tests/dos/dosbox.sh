# Sourced by the DOS leg's scripts: the DOS engine a test runs on, chosen by RIG_DOS_ENGINE:
#   dosbox      Debian's DOSBox 0.74 (the default), whose DOS reports version 5.00;
#   dosbox-x    DOSBox-X built to WebAssembly, run under node (dosbox-x/engine.js) from the
#               npm package that the dosbox_x_setup test installs into RIG_DOSBOX_X_MODULES;
#               RIG_DOS_VERSION is the version its DOS reports (2.11, 3.30, 5.00 or 6.22) and
#               RIG_DOS_CPU, when set, the processor it emulates (8086, 286, 386, ...).
# Sets dos_engine, engine_label (for messages), dos_version and dos_major, and gives:
#   need_engine WHAT   skips (77) loudly where the engine is missing and this is not CI,
#                      fails where CI must run it;
#   run_batch WHAT FOLDER BATCH
#                      runs BATCH from drive C:, which is FOLDER, headless and bounded in
#                      time (RIG_DOS_TIMEOUT seconds on DOSBox-X, 120 by default); a
#                      time-out fails the calling script, named WHAT in the message.
# The batch files end by themselves (no EXIT): each engine CALLs them and then ends.
dos_engine=${RIG_DOS_ENGINE:-dosbox}
dos_leg_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case $dos_engine in
dosbox)
    engine_label="DOSBox 0.74"
    dos_version=5.00
    ;;
dosbox-x)
    dos_version=${RIG_DOS_VERSION:-5.00}
    engine_label="DOSBox-X, DOS $dos_version${RIG_DOS_CPU:+, $RIG_DOS_CPU}"
    ;;
*)
    echo "unknown RIG_DOS_ENGINE '$dos_engine' (dosbox or dosbox-x)" >&2
    exit 1
    ;;
esac
# The DOS major version, for what DOS 2 lacks.
dos_major=${dos_version%%.*}

skip_or_fail() {  # WHAT WHY
    if [ -n "${CI:-}" ]; then
        echo "$1 on $engine_label: $2, and CI must run it" >&2
        exit 1
    fi
    echo "**************************************************************"
    echo "*** $1 SKIPPED on $engine_label: $2 (run make test as root to install it)"
    echo "**************************************************************"
    exit 77
}

need_engine() {
    case $dos_engine in
    dosbox)
        command -v dosbox >/dev/null 2>&1 || skip_or_fail "$1" "DOSBox is not installed"
        ;;
    dosbox-x)
        command -v node >/dev/null 2>&1 || skip_or_fail "$1" "node is not installed"
        if [ ! -f "${RIG_DOSBOX_X_MODULES:-}/emulators/package.json" ]; then
            echo "$1: the npm package of DOSBox-X is not in '${RIG_DOSBOX_X_MODULES:-}' (the dosbox_x_setup test installs it)" >&2
            exit 1
        fi
        ;;
    esac
}

# A crash of the engine's own code (engine.js's status 3) is not our program's doing: the
# launch is tried again, at most this many times in all, and each crash is told.
ENGINE_LAUNCHES=3

run_batch() {
    case $dos_engine in
    dosbox)
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
            dosbox -noconsole -conf "$dos_leg_dir/dosbox.conf" \
            -c "mount c $2" -c "c:" -c "CALL $3" -c "exit" >"$2/dosbox.log" 2>&1
        if [ $? -eq 124 ]; then
            echo "$1: DOSBox timed out" >&2
            exit 1
        fi
        ;;
    dosbox-x)
        local settings="dos.ver=$dos_version" launch=1 status dos_timeout=${RIG_DOS_TIMEOUT:-120}
        [ -n "${RIG_DOS_CPU:-}" ] && settings="$settings cpu.cputype=$RIG_DOS_CPU"
        for launch in $(seq $ENGINE_LAUNCHES); do
            # shellcheck disable=SC2086
            NODE_PATH=$RIG_DOSBOX_X_MODULES RIG_DOS_TIMEOUT=$dos_timeout timeout $((dos_timeout + 30)) \
                node "$dos_leg_dir/dosbox-x/engine.js" "$2" "$3" $settings
            status=$?
            [ $status -eq 3 ] || break
            echo "$1: DOSBox-X crashed in its own code in launch $launch of at most $ENGINE_LAUNCHES ($3)" >&2
        done
        case $status in
        0) ;;
        3)
            echo "$1: DOSBox-X crashed in its own code in all $ENGINE_LAUNCHES launches" >&2
            exit 1
            ;;
        124)
            echo "$1: DOSBox-X timed out; the end of its console:" >&2
            tail -c 2000 "$2/dosbox-x.log" >&2 2>/dev/null
            exit 1
            ;;
        *)
            echo "$1: DOSBox-X did not run $3 (status $status)" >&2
            exit 1
            ;;
        esac
        ;;
    esac
}
