#!/bin/sh
# The layer check on small source trees: each case writes one include line
# (or none) into a tree of two files and expects the script's exit status.
set -u
script=$1
failures=0

# case name | file | include line | expected exit status
while IFS='|' read -r name file include expected; do
    [ -n "$name" ] || continue
    tree=$(mktemp -d)
    mkdir -p "$tree/foundation" "$tree/widgets" "$tree/mainwindow" "$tree/items" "$tree/tests"
    printf '#include "foundation/a.h"\n' > "$tree/widgets/w.cpp"
    if [ -n "$file" ]; then
        mkdir -p "$tree/$(dirname "$file")"
        printf '%s\n' "$include" >> "$tree/$file"
    fi
    sh "$script" "$tree" > "$tree.out" 2>&1
    status=$?
    if [ "$status" != "$expected" ]; then
        echo "FAIL $name: exit $status, expected $expected"
        cat "$tree.out"
        failures=$((failures + 1))
    fi
    rm -rf "$tree" "$tree.out"
done <<'CASES'
down only|||0
down a floor|items/i.cpp|#include "widgets/w.h"|0
own folder|foundation/a.cpp|#include "foundation/a.h"|0
back up|foundation/b.cpp|#include "widgets/w.h"|1
back up two floors|widgets/x.cpp|#include "mainwindow/m.h"|1
sideways between windows|items/i.cpp|#include "mainwindow/m.h"|1
known sideways|mainwindow/m.cpp|#include "colouring/c.h"|0
allowed up: a window part below|history/h.cpp|#include "widgets/w.h"|0
into app|mainwindow/m.cpp|#include "app/a.h"|1
folder not in the table|attic/x.cpp|#include "foundation/a.h"|2
tests are no part of the graph|tests/t.cpp|#include "app/a.h"|0
CASES

# Both ways at once: counted as a mutual pair.
tree=$(mktemp -d)
mkdir -p "$tree/foundation" "$tree/history"
printf '#include "history/h.h"\n' > "$tree/foundation/a.cpp"
printf '#include "foundation/a.h"\n' > "$tree/history/h.cpp"
out=$(sh "$script" "$tree")
status=$?
rm -rf "$tree"
case "$status:$out" in
    1:*"mutual pairs 1"*) ;;
    *) echo "FAIL mutual pair: exit $status"; echo "$out"; failures=$((failures + 1)) ;;
esac

[ "$failures" -eq 0 ]
