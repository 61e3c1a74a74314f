#!/usr/bin/env bash
# Start-up and idle cost of the program against its floors, measured side by
# side under a virtual X display:
#   - time from the start of the process to the mapped window (median),
#   - resident memory one second after the window is mapped (median),
#   - with --cpu SECONDS: the share of one core the process uses while it
#     idles with its list (every thread's run time from /proc).
# The floors are bench/bare_qt_window: a bare Qt window of the same size; the
# same window showing one line of Chinese in the program's font (the font
# set-up that any window with Chinese text pays); and, for the CPU, the bare
# window reading the settings file once a second, as the live list must.
# Settings files: the sample file and 1,000, 10,000 and 100,000 running items
# (three sizes, to show how the cost grows), and none at all.
#
# Usage: tools/bench-startup.sh [BUILD_DIR] [RUNS] [--cpu SECONDS]
#   BUILD_DIR holds app/koravel and bench/bare_qt_window (default build/release,
#   configured with -DKORAVEL_BUILD_BENCH=ON). KORAVEL_BENCH_CASES may name
#   the cases to run (default "none sample 1000 10000 100000").
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
runs=${2:-5}
cpu_seconds=0
if [ "${3:-}" = "--cpu" ]; then
    cpu_seconds=${4:-30}
fi
app=$build/app/koravel
bare=$build/bench/bare_qt_window
for program in "$app" "$bare"; do
    [ -x "$program" ] || { echo "missing $program (build with -DKORAVEL_BUILD_BENCH=ON)" >&2; exit 1; }
done

if [ -z "${KORAVEL_BENCH_INNER:-}" ]; then
    export KORAVEL_BENCH_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$runs" ${3:+"$3"} ${4:+"$4"}
fi

work=$(mktemp -d)
xev_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xev_pid" ] && kill "$xev_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A home whose Documents folder holds the given settings file.
make_home() {  # name, then "sample", "none" or a number of running items
    local home=$work/$1
    mkdir -p "$home/Documents" "$home/.config"
    case $2 in
    none) ;;
    sample) cp "$top/tests/data/ROOMSETTING.ini" "$home/Documents/ROOMSETTING.ini" ;;
    *)
        local i
        for ((i = 0; i < $2; ++i)); do
            printf '[Item%d]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中\r\n开始时间=2025/07/04 %02d:%02d:%02d\r\n' \
                "$i" $((i / 3600 % 24)) $((i / 60 % 60)) $((i % 60))
        done | iconv -f UTF-8 -t GBK > "$home/Documents/ROOMSETTING.ini"
        ;;
    esac
    echo "$home"
}

# Every MapNotify on the screen, as nanoseconds since the epoch, one a line.
maps=$work/maps
: > "$maps"
stdbuf -oL xev -root -event substructure 2>/dev/null | while read -r line; do
    case $line in MapNotify*) date +%s%N >> "$maps" ;; esac
done &
xev_pid=$!
sleep 0.5

run_ns() {  # nanoseconds of run time of every thread of a process
    local total=0 task
    for task in /proc/"$1"/task/*/schedstat; do
        total=$((total + $(cut -d' ' -f1 "$task" 2>/dev/null || echo 0)))
    done
    echo "$total"
}

# One start: prints "milliseconds-to-map rss-kB [cpu-percent]".
measure_once() {  # home, program, its arguments
    local home=$1 seen start mapped rss cpu=""
    shift
    seen=$(wc -l < "$maps")
    start=$(date +%s%N)
    HOME=$home XDG_CONFIG_HOME=$home/.config "$@" >/dev/null 2>&1 &
    program_pid=$!
    while [ "$(wc -l < "$maps")" -le "$seen" ]; do sleep 0.002; done
    mapped=$(sed -n "$((seen + 1))p" "$maps")
    sleep 1
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$program_pid/status)
    if [ "$cpu_seconds" != 0 ]; then
        local before after
        before=$(run_ns $program_pid)
        sleep "$cpu_seconds"
        after=$(run_ns $program_pid)
        cpu=$(awk -v d=$((after - before)) -v s="$cpu_seconds" 'BEGIN {printf "%.3f", d / (s * 1e7)}')
    fi
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    sleep 0.2
    echo "$(((mapped - start) / 1000000)) $rss $cpu"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2fx", a / b}'; }

# Medians over the runs, starts of the programs interleaved.
measure() {  # label, home
    local results=$work/results i
    : > "$results.app"
    : > "$results.bare"
    : > "$results.text"
    : > "$results.reading"
    for ((i = 0; i < runs; ++i)); do
        cpu_seconds=0 measure_once "$2" "$bare" >> "$results.bare"
        cpu_seconds=0 measure_once "$2" "$bare" --with-text >> "$results.text"
        measure_once "$2" "$app" >> "$results.app"
        if [ "$cpu_seconds" != 0 ]; then
            measure_once "$2" "$bare" --read-each-second "$2/Documents/ROOMSETTING.ini" >> "$results.reading"
        fi
    done
    local column=1 kind value app_value bare_value text_value
    printf '%-14s' "$1"
    for kind in ms kB; do
        app_value=$(cut -d' ' -f$column "$results.app" | median)
        bare_value=$(cut -d' ' -f$column "$results.bare" | median)
        text_value=$(cut -d' ' -f$column "$results.text" | median)
        printf ' %6d %s %6d %s %6s %6d %s %6s' "$app_value" "$kind" "$bare_value" "$kind" \
            "$(ratio "$app_value" "$bare_value")" "$text_value" "$kind" "$(ratio "$app_value" "$text_value")"
        column=$((column + 1))
    done
    if [ "$cpu_seconds" != 0 ]; then
        printf ' %7s %% %7s %%' "$(cut -d' ' -f3 "$results.app" | median)" \
            "$(cut -d' ' -f3 "$results.reading" | median)"
    fi
    echo
}

printf '%-14s %9s %9s %6s %9s %6s %9s %9s %6s %9s %6s' items "to map" bare ratio "w/ text" ratio \
    memory bare ratio "w/ text" ratio
[ "$cpu_seconds" != 0 ] && printf ' %9s %9s' "cpu" "floor cpu"
echo
for case in ${KORAVEL_BENCH_CASES:-none sample 1000 10000 100000}; do
    case $case in
    none | sample) measure "$case" "$(make_home "$case" "$case")" ;;
    *) measure "$case running" "$(make_home "n$case" "$case")" ;;
    esac
done
