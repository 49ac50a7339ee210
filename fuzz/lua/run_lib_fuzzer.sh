#!/usr/bin/env bash
# Runs the Lib fuzzer bundle (fuzz/lua/lib) over seeds and tells how each run ended: normal,
# uncaught-error exit, signal, abort, sanitizer report, escaped exception ("Error : ..." at status
# 255), stopped (the deadline passed and SIGTERM ended it within 3 s) or hang past a stop. The
# status is 1 when any run ended in a way no script may cause.
#
#   run_lib_fuzzer.sh --player build/release/bin/kestrin --preload build/release/bin/test_preloads/libloopback_only.so
#       [--out folder] [--seeds 1-20|3,7,9] [--calls N] [--threads N] [--pages N] [--frames N]
#       [--deadline seconds] [--keep]
#
# Each seed gets a folder of its own under --out: logs/ (one log per place, every call written
# before it is made) and box/ (the only folder calls may write in: home, temporary folder, and
# the copy of the bundle). Folders of runs that ended well are removed unless --keep is given.
set -u

here=$(cd "$(dirname "$0")" && pwd)
player="" preload="" out="${TMPDIR:-/tmp}/lib_fuzzer_runs" seeds="1-3" calls=2000 threads=2 pages=2
frames=20000 deadline=120 keep=0
while [ $# -gt 0 ]; do
    case "$1" in
        --player) player=$2; shift ;;
        --preload) preload=$2; shift ;;
        --out) out=$2; shift ;;
        --seeds) seeds=$2; shift ;;
        --calls) calls=$2; shift ;;
        --threads) threads=$2; shift ;;
        --pages) pages=$2; shift ;;
        --frames) frames=$2; shift ;;
        --deadline) deadline=$2; shift ;;
        --keep) keep=1 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
[ -x "$player" ] || { echo "no player at '$player'" >&2; exit 2; }
[ -f "$preload" ] || { echo "no loopback preload at '$preload'" >&2; exit 2; }
player=$(cd "$(dirname "$player")" && pwd)/$(basename "$player")
preload=$(cd "$(dirname "$preload")" && pwd)/$(basename "$preload")

seed_list() {
    local part
    for part in ${seeds//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}

# How a run ended, from its status and what it wrote.
classify() {
    local status=$1 stopped=$2 folder=$3
    if grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer" "$folder/err.txt"; then
        echo "sanitizer report"
    elif [ "$stopped" = hang ]; then
        echo "hang past a stop"
    elif [ "$stopped" = yes ]; then
        echo "stopped"
    elif [ "$status" -eq 0 ]; then
        echo "normal"
    elif [ "$status" -eq 1 ]; then
        echo "uncaught-error exit"
    elif [ "$status" -eq 255 ] && grep -q "^Error : " "$folder/out.txt"; then
        echo "escaped exception"
    elif [ "$status" -eq 134 ]; then
        echo "abort"
    elif [ "$status" -gt 128 ]; then
        echo "signal $((status - 128))"
    else
        echo "status $status"
    fi
}

acceptable() {
    case "$1" in normal | "uncaught-error exit" | stopped) return 0 ;; *) return 1 ;; esac
}

# A process that has ended but is not yet waited for is no longer running.
running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Waits up to `$2` tenths of a second for process `$1` to end; false if it still runs.
wait_for() {
    local waited=0
    while running "$1"; do
        [ $waited -ge "$2" ] && return 1
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Plays one seed; sets `kind` and `made` (calls logged).
play() {
    local seed=$1
    local folder="$out/seed-$seed"
    rm -rf "$folder"
    mkdir -p "$folder/logs" "$folder/box/work"
    cp -r "$here/lib" "$folder/box/work/bundle"
    local port=$((20000 + (seed * 7919 + $$) % 30000))
    # The preload comes before a sanitizer's runtime; other builds ignore the setting.
    local asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    (
        cd "$folder/box/work/bundle" || exit 2
        exec env HOME="$folder/box" TMPDIR="$folder/box" LD_PRELOAD="$preload" ASAN_OPTIONS="$asan" \
            KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES="$frames" LP_NUM_THREADS=1 \
            FUZZ_SEED="$seed" FUZZ_CALLS="$calls" FUZZ_THREADS="$threads" FUZZ_PAGES="$pages" FUZZ_PORT="$port" \
            FUZZ_LOGS="$folder/logs" FUZZ_BOX="$folder/box" \
            "$player" . >"$folder/out.txt" 2>"$folder/err.txt" </dev/null
    ) &
    local pid=$! stopped=no
    if ! wait_for "$pid" $((deadline * 10)); then
        stopped=yes
        kill -TERM "$pid" 2>/dev/null
        if ! wait_for "$pid" 30; then
            stopped=hang
            kill -KILL "$pid" 2>/dev/null
        fi
    fi
    wait "$pid"
    local status=$?
    kind=$(classify "$status" "$stopped" "$folder")
    made=$(cat "$folder"/logs/*.log 2>/dev/null | grep -c '^[0-9]')
    # A bundle that fails before its first call would otherwise pass as an uncaught error.
    [ "$made" -eq 0 ] && acceptable "$kind" && kind="no calls made"
    echo "seed $seed: $kind (status $status, $made calls)"
    if ! acceptable "$kind"; then
        echo "  kept in $folder; the last call of each place:"
        local log
        for log in "$folder"/logs/*.log; do
            echo "    $(basename "$log" .log): $(grep '^[0-9]' "$log" | tail -n 1 | cut -c1-300)"
        done
        grep -m 5 -E "ERROR: |runtime error:|^    #[0-9] " "$folder/err.txt" | sed 's/^/    /'
        grep -m 2 "^Error : " "$folder/out.txt" | sed 's/^/    /'
    elif [ $keep -eq 0 ]; then
        rm -rf "$folder"
    fi
}

mkdir -p "$out"
declare -A ends
total=0 bad=0 runs=0
for seed in $(seed_list); do
    play "$seed"
    ends[$kind]=$((${ends[$kind]:-0} + 1))
    total=$((total + made))
    runs=$((runs + 1))
    acceptable "$kind" || bad=$((bad + 1))
done
echo "$runs runs, $total calls; ends:"
for k in "${!ends[@]}"; do echo "  $k: ${ends[$k]}"; done
[ $bad -eq 0 ]
