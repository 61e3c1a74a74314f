#!/bin/sh
# The include graph between the source folders, and the check that its arrows
# run one way: from a folder down to the folders below it, never back up,
# never between two folders both ways.
#
#   tools/check-layers.sh [source root]
#
# Prints every folder -> folder arrow with the number of #include lines
# behind it, then the arrows that break the layers, then the figures (rooms =
# folders, floors, arrows, arrows back up, mutual pairs). Exits 1 when an
# arrow runs back up, runs sideways on one floor, or two folders include each
# other; 2 when a folder is missing from the table below.
set -eu

root=${1:-"$(dirname "$0")/.."}
cd "$root"

# The layers, bottom up: "rank folder". A folder may include its own folder
# and the folders of a lower rank. The tens are the floors:
#   1 files and the database, 2 core, 3 shared window pieces,
#   4 the windows of each feature (peers: none includes another),
#   5 the module loaded on first use and the composer.
layers='
10 foundation
11 history
12 database
13 instance
20 store
21 ledger
22 billing
23 books
30 widgets
40 items
40 mainwindow
40 preferences
40 receipts
40 colouring
50 modules
51 app
'

# Arrows up a floor that the layers allow: the window parts that live in a
# lower feature's folder (the history, checkout, statistics windows and the
# books panel) use the shared window pieces.
allowed_up='
history widgets
billing widgets
books widgets
'

# Arrows sideways between two window features that are no window of the
# other: data and helpers of one feature that another feature's window reads.
# Each is still to be handed in by the composer or moved below the windows.
known_sideways='
mainwindow colouring
mainwindow preferences
receipts preferences
'

# Not part of the program: tests, benchmarks, fuzz targets, packaging.
skip='bench|desktop|docs|fuzz|tests|tools|build[^/]*'

find . -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) \
    | sed 's#^\./##' | grep -Ev "^($skip)/" | sort \
    | xargs grep -oHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' \
    | sed -E 's#^([^/]+)/[^:]*:.*"([a-z_]+)/$#\1 \2#' \
    | awk -v layers="$layers" -v allowed_up="$allowed_up" -v known_sideways="$known_sideways" '
    BEGIN {
        n = split(layers, lines, "\n")
        for (i = 1; i <= n; i++)
            if (split(lines[i], w, " ") == 2) rank[w[2]] = w[1]
        n = split(allowed_up, lines, "\n")
        for (i = 1; i <= n; i++) if (lines[i] != "") allowed[lines[i]] = 1
        n = split(known_sideways, lines, "\n")
        for (i = 1; i <= n; i++) if (lines[i] != "") known[lines[i]] = 1
    }
    { folders[$1] = 1; if ($1 != $2) count[$1 " " $2]++ }
    END {
        status = 0
        for (d in folders) if (!(d in rank)) { printf "folder %s is missing from the layer table\n", d; status = 2 }
        for (a in count) if (split(a, p, " ") == 2 && !(p[2] in rank)) {
            printf "folder %s (included by %s) is missing from the layer table\n", p[2], p[1]; status = 2 }
        if (status) exit status

        nsort = 0
        for (a in count) keys[++nsort] = a
        for (i = 2; i <= nsort; i++)      # insertion sort: by rank, then name
            for (j = i; j > 1 && later(keys[j - 1], keys[j]); j--) { t = keys[j]; keys[j] = keys[j - 1]; keys[j - 1] = t }

        print "arrows (from -> to: #include lines)"
        up = 0; side = 0; mutual = 0
        for (i = 1; i <= nsort; i++) {
            split(keys[i], p, " ")
            kind = ""
            if (rank[p[2]] > rank[p[1]]) {
                kind = (keys[i] in allowed) ? "up, allowed: a window part below uses the window pieces" : "BACK UP"
                if (!(keys[i] in allowed)) up++
            } else if (rank[p[2]] == rank[p[1]]) {
                kind = (keys[i] in known) ? "sideways, known" : "SIDEWAYS"
                if (!(keys[i] in known)) side++
            }
            if ((p[2] " " p[1]) in count) { kind = kind (kind ? ", " : "") "MUTUAL"; if (p[1] < p[2]) mutual++ }
            printf "  %-12s -> %-12s %3d%s\n", p[1], p[2], count[keys[i]], kind ? "  " kind : ""
        }
        rooms = 0; floors = 0
        for (d in folders) { rooms++; if (!(int(rank[d] / 10) in seen)) { seen[int(rank[d] / 10)] = 1; floors++ } }
        printf "rooms %d, floors %d, arrows %d, back up %d, sideways %d, mutual pairs %d\n", rooms, floors, nsort, up, side, mutual
        if (up || side || mutual) status = 1
        exit status
    }
    function later(a, b,   x, y) {
        split(a, x, " "); split(b, y, " ")
        if (rank[x[1]] != rank[y[1]]) return rank[x[1]] > rank[y[1]]
        if (x[1] != y[1]) return x[1] > y[1]
        return rank[x[2]] > rank[y[2]] || (rank[x[2]] == rank[y[2]] && x[2] > y[2])
    }'
