#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it. The order is that of
# the libraries in src/CMakeLists.txt; app, at the top, is the only folder that knows them all.
set -euo pipefail
src=${1:?usage: check-layers.sh SRC_DIR}

declare -A may=(
  [platform]="platform"
  [common]="common platform"
  [history]="history common platform"
  [db]="db common platform"
  [connection]="connection db common platform"
  [catalogue]="catalogue connection db common platform"
  [compare]="compare catalogue connection db common platform"
  [results]="results history connection db common platform"
  [viewer]="viewer common platform"
  [tables]="tables results history catalogue connection db common platform"
  [editor]="editor results history catalogue connection db common platform"
  [compareform]="compareform compare editor results history catalogue connection db common platform"
  [app]="app compareform compare editor tables viewer results history catalogue connection db common platform"
)

status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${may[$folder]+set}" ]; then
    echo "src/$folder: a folder the layering does not know; add it to tests/layering/check-layers.sh and src/CMakeLists.txt"
    status=1
    continue
  fi
  while IFS=: read -r file line text; do
    used=$(sed -E 's/^#include "([a-z_]+)\/.*/\1/' <<<"$text")
    if [[ " ${may[$folder]} " != *" $used "* ]]; then
      echo "${file#"$src"/}:$line: $folder may not include $used: $text"
      status=1
    fi
  done < <(grep -HnE '^#include "[a-z_]+/' "$dir"* || true)
done
[ $status -eq 0 ] && echo "layering: every include goes down"
exit $status
