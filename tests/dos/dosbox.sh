# Sourced by the DOS leg's scripts. run_batch WHAT FOLDER BATCH: runs BATCH from drive C:,
# which is FOLDER, in DOSBox headless and bounded in time (the configuration beside this
# file); a time-out fails the calling script, named WHAT in the message.
run_batch() {
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
        dosbox -noconsole -conf "$(dirname "$0")/dosbox.conf" \
        -c "mount c $2" -c "c:" -c "$3" -c "exit" >"$2/dosbox.log" 2>&1
    if [ $? -eq 124 ]; then
        echo "$1: DOSBox timed out" >&2
        exit 1
    fi
}
