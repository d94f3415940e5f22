#!/usr/bin/env bash
# The build script takes its folder, its targets and cmake's arguments in any order, with build/ as the
# folder when none is named. A stand-in cmake on the PATH records what the script asks of it, so that
# nothing is configured or built here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$CMAKE_CALLS"
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"
export CMAKE_CALLS="$work/calls"

failures=0
# expect <configure folder> <what the build call ends with> -- <arguments of the script>
expect() {
  local folder=$1 built=$2
  shift 3
  : >"$CMAKE_CALLS"
  if ! "$top/scripts/build.sh" "$@" >/dev/null 2>"$work/err"; then
    echo "FAIL: build.sh $* ended with an error: $(cat "$work/err")"
    failures=$((failures + 1))
    return
  fi
  local configure build
  configure=$(sed -n 1p "$CMAKE_CALLS")
  build=$(sed -n 2p "$CMAKE_CALLS")
  case "$configure" in
    "-S . -B $folder -G Ninja "*) ;;
    *) echo "FAIL: build.sh $*: configured as: $configure"; failures=$((failures + 1)); return ;;
  esac
  case "$build" in
    "--build $folder --parallel "*"$built") ;;
    *) echo "FAIL: build.sh $*: built as: $build"; failures=$((failures + 1)); return ;;
  esac
  echo "ok: build.sh $*"
}

cores=$(nproc)
expect build "$cores" -- 
expect build "--target tGRAFIK_V3" -- --target tGRAFIK_V3
expect build "--target a --target b" -- --target a --target b
expect out "--target tGRAFIK_V3" -- out --target tGRAFIK_V3
expect out "--target tGRAFIK_V3" -- --target tGRAFIK_V3 out
expect out "--target a --target b" -- --target a out --target b -DX=1
expect build-sanitize "$cores" -- -DZEMT_SANITIZE=ON build-sanitize -DZEMT_FUZZ=ON

# A cmake argument reaches the configure call, after the script's own flags, wherever it stands.
: >"$CMAKE_CALLS"
"$top/scripts/build.sh" --target t -DZEMT_BENCHMARKS=OFF >/dev/null
case "$(sed -n 1p "$CMAKE_CALLS")" in
  *" -DZEMT_BENCHMARKS=OFF") echo "ok: cmake arguments pass on" ;;
  *) echo "FAIL: cmake arguments: $(sed -n 1p "$CMAKE_CALLS")"; failures=$((failures + 1)) ;;
esac

# Mistakes end with the usage line and build nothing.
for wrong in "--target" "one two"; do
  : >"$CMAKE_CALLS"
  # shellcheck disable=SC2086
  if "$top/scripts/build.sh" $wrong >/dev/null 2>"$work/err" || [ -s "$CMAKE_CALLS" ] \
     || ! grep -q '^usage: scripts/build.sh' "$work/err"; then
    echo "FAIL: build.sh $wrong was taken"
    failures=$((failures + 1))
  else
    echo "ok: build.sh $wrong is refused"
  fi
done
"$top/scripts/build.sh" --help | grep -q '^usage: scripts/build.sh \[FOLDER\]' || { echo "FAIL: --help"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
