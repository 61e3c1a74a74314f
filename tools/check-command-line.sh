#!/usr/bin/env bash
# What the program answers on the terminal before any window opens, with and
# without a display: the exit status and the words of each case.
#
# Usage: tools/check-command-line.sh PROGRAM
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/a-file"
failed=0

# expect STATUS WORDS DISPLAY ARGUMENTS...: DISPLAY is "none" (no display
# variable at all) or "offscreen".
expect() {
    local status=$1 words=$2 display=$3
    shift 3
    local got
    if [ "$display" = none ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" \
            "$program" "$@" >"$scratch/out" 2>&1
    else
        env QT_QPA_PLATFORM="$display" HOME="$scratch" "$program" "$@" >"$scratch/out" 2>&1
    fi
    got=$?
    if [ "$got" != "$status" ] || ! grep -qF -- "$words" "$scratch/out"; then
        echo "FAIL ($display) $*: status $got (expected $status), output:"
        cat "$scratch/out"
        failed=1
    fi
}

expect 2 "未知选项：--bogus" none --bogus
expect 2 "--data-dir <" none --bogus
expect 2 "未知选项：--bogus" offscreen --bogus
expect 2 "--data-dir <" offscreen --bogus
expect 2 "未知选项：--bogus" none -platform offscreen --bogus
expect 2 "无法识别的参数" none stray
expect 2 "不是文件夹" none --data-dir "$scratch/a-file"
expect 2 "不能含密码" none --store "postgresql://desk:secret@db/venue"
expect 0 "--store <" none --help
expect 0 "--data-dir <" none --help
exit $failed
