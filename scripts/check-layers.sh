#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or
# reaches around the include roots with a relative path ("../"). The build
# refuses such includes too (each layer's target sees only the include roots
# of the layers it links); this check names every offending line at once and
# needs no build.
set -euo pipefail
cd "$(dirname "$0")/.."
# The layers each layer may include, its own first.
declare -A allowed=(
  [core]="core"
  [services]="services core"
  [lockengine]="lockengine services core"
  [windows]="windows lockengine services core ktvr"
  [program]="program windows lockengine services core ktvr"
  [keeper]="keeper lockengine core"
)
status=0
while IFS= read -r line; do
  file=${line%%:*}
  layer=$(cut -d/ -f2 <<<"$file")
  included=$(sed -E 's/.*#include "([^"]*)".*/\1/' <<<"$line")
  if [[ $included == ../* || $included == */../* ]]; then
    echo "$line: a relative path around the include roots"
    status=1
    continue
  fi
  [[ $included == */* ]] || continue  # a header beside the file
  top=${included%%/*}
  if [[ " ${allowed[$layer]:-} " != *" $top "* ]]; then
    echo "$line: $layer may not include $top"
    status=1
  fi
done < <(git grep -n '^#include "' -- 'src/*.cpp' 'src/*.h')
if ((status == 0)); then echo "Every include stays within its layer or below."; fi
exit $status
