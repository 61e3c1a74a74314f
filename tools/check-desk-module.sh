#!/usr/bin/env bash
# The program leaves Qt Charts and Qt Print Support, and the OpenGL libraries
# they bring, to its module of the statistics and the receipts: checks that
# the module is there and needs them, and that the program itself does not.
#
# Usage: tools/check-desk-module.sh PROGRAM MODULE
set -euo pipefail
program=$1
module=$2

needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

[ -f "$module" ] || { echo "no module at $module"; exit 1; }
program_needs=$(needed "$program")
module_needs=$(needed "$module")
if grep -E 'Qt6(Charts|PrintSupport|OpenGL)' <<<"$program_needs"; then
    echo "$program needs the libraries above itself"
    exit 1
fi
for library in libQt6Charts libQt6PrintSupport; do
    grep -q "^$library\.so" <<<"$module_needs" || { echo "$module does not need $library"; exit 1; }
done
echo "desk module checks passed"
