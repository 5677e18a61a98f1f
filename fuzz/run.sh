#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS each (default 60), JOBS at a time, on a corpus made of
# the seeds under fuzz/seeds and the files of the demo content packed by gamehost-pack. A finding is
# written to BUILD_DIR/findings/<target>/ and makes the script fail.
#   fuzz/run.sh BUILD_DIR [SECONDS] [JOBS]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-60}
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
work="$build/fuzz-work"
rm -rf "$work/corpus" "$work/content"
mkdir -p "$work/corpus" "$build/findings"

# The demo content, packed: manifests, version files, bundles (zip archives), app.json and scenes.
for version in v1 v2; do
  "$build/tools/pack/gamehost-pack" build "$here/../content/demo/$version" "$work/content/$version" >/dev/null
done

corpus() {  # corpus TARGET FILE...
  mkdir -p "$work/corpus/$1"
  local name=$1
  shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$work/corpus/$name/$(echo "$f" | tr '/' '_')"; done
  return 0
}
for target in manifest version_file bundle_pack bundle_reader zip frame scene app_json ui_package build_json; do
  mkdir -p "$work/corpus/$target"
  [ -d "$here/seeds/$target" ] && cp "$here/seeds/$target"/* "$work/corpus/$target/"
  [ -d "$here/regressions/$target" ] && cp "$here/regressions/$target"/* "$work/corpus/$target/"
done
packed=$(find "$work/content" -type f)
corpus manifest $(echo "$packed" | grep -E '/Bundles/(Android/)?demo(_[0-9]+)?$' || true)
corpus version_file $(echo "$packed" | grep '\.version$' || true)
corpus bundle_reader $(echo "$packed" | grep -E '/Bundles/.*/(ui/[a-z]+|config|scenes|lua|welcome)$' || true)
corpus zip $(echo "$packed" | grep -E '/Bundles/.*/(ui/[a-z]+|config|scenes)$' || true)
corpus scene $(find "$here/../content" -name '*.scene')
corpus app_json $(echo "$packed" | grep '/app\.json$' || true)
corpus ui_package $(find "$here/../content" -name '*_fui')
corpus build_json $(find "$here/../content" -name 'build.json')

dict_of() {
  case $1 in
    manifest|version_file) echo "-dict=$here/dict/manifest.dict" ;;
    frame|scene|app_json|ui_package|build_json) echo "-dict=$here/dict/json.dict" ;;
    *) echo "" ;;
  esac
}

run_one() {
  local target=$1
  mkdir -p "$build/findings/$target"
  # -rss_limit_mb guards the machine; the leak check stays on with the address sanitizer.
  if "$build/fuzz/fuzz_$target" "$work/corpus/$target" $(dict_of "$target") -max_total_time="$seconds" \
      -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$build/findings/$target/" \
      >"$build/findings/$target.log" 2>&1; then
    echo "fuzz_$target: no finding in ${seconds} s"
  else
    echo "fuzz_$target: FINDING, see $build/findings/$target.log and $build/findings/$target/"
    return 1
  fi
}
export -f run_one dict_of
export build work seconds here
printf '%s\n' manifest version_file bundle_pack bundle_reader zip frame scene app_json ui_package build_json |
  xargs -P "$jobs" -I{} bash -c 'run_one {}'
