#!/bin/sh
# v2 holds copies of the v1 files that both versions share (tools/shared_files.txt): gamehost-pack reads
# only files inside its content folder and skips symbolic links. v1 is the source of these files.
#   tools/sync_shared.sh          copy them from v1 to v2
#   tools/sync_shared.sh --check  exit 1 when a copy differs from its v1 file
set -eu
cd "$(dirname "$0")/.."
status=0
while read -r file; do
    if [ "${1:-}" = "--check" ]; then
        cmp -s "v1/$file" "v2/$file" || { echo "differs: v2/$file"; status=1; }
    else
        mkdir -p "v2/$(dirname "$file")"
        rm -f "v2/$file"
        cp "v1/$file" "v2/$file"
    fi
done < tools/shared_files.txt
exit $status
