#!/usr/bin/env bash
# The build script takes its folder, its targets and cmake's arguments in any order, with build/ as the
# folder when none is named. A stand-in cmake on the PATH records what the script asks of it, so that
# nothing is configured or built here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Each call goes to CMAKE_CALLS as one line, and to CMAKE_WORDS word by word, each in <>, so that a value
# with a blank in it shows as one word.
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$CMAKE_CALLS"
printf '<%s>' "$@" >>"$CMAKE_WORDS"
printf '\n' >>"$CMAKE_WORDS"
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"
export CMAKE_CALLS="$work/calls"
export CMAKE_WORDS="$work/words"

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

# cmake's options that take their value as the next word go to cmake with it, after the script's own
# flags, and that value is never taken for the build folder; --target=NAME is --target NAME.
# words <configure folder> <the caller's cmake words> <the build's target words> -- <arguments of the script>
words() {
  local folder=$1 passed=$2 built=$3
  shift 4
  : >"$CMAKE_WORDS"
  "$top/scripts/build.sh" "$folder" >/dev/null
  local own
  own=$(sed -n 1p "$CMAKE_WORDS")
  : >"$CMAKE_WORDS"
  if ! "$top/scripts/build.sh" "$@" >/dev/null 2>"$work/err"; then
    echo "FAIL: build.sh $* ended with an error: $(cat "$work/err")"
    failures=$((failures + 1))
    return
  fi
  local configure build
  configure=$(sed -n 1p "$CMAKE_WORDS")
  build=$(sed -n 2p "$CMAKE_WORDS")
  if [ "$configure" != "$own$passed" ]; then
    echo "FAIL: build.sh $*: configured as: $configure"
    failures=$((failures + 1))
  elif [ "$build" != "<--build><$folder><--parallel><$cores>$built" ]; then
    echo "FAIL: build.sh $*: built as: $build"
    failures=$((failures + 1))
  else
    echo "ok: build.sh $*"
  fi
}
words build "<-D><ZEMT_FUZZ=ON>" "" -- -D ZEMT_FUZZ=ON
words out "<-D><ZEMT_FUZZ=ON>" "" -- -D ZEMT_FUZZ=ON out
words out "<-D><X=1><-DY=2><-U><Z*>" "<--target><t>" -- out -D X=1 --target t -DY=2 -U "Z*"
words build "<-C><init.cmake><-T><tools><-A><x64>" "" -- -C init.cmake -T tools -A x64
words build "<-D><NAME=two words>" "" -- -D "NAME=two words"
words build "<-D><out>" "" -- -D out
words build "" "<--target><tGRAFIK_V3>" -- --target=tGRAFIK_V3
words out "" "<--target><a><--target><b>" -- --target=a out --target b

# A generator the caller names is the only one cmake is given, in either form; the script's own flags
# still come first, so that the caller's -D wins.
for generator in "-G|Unix Makefiles" "-GUnix Makefiles"; do
  IFS='|' read -r -a given <<<"$generator"
  : >"$CMAKE_WORDS"
  if ! "$top/scripts/build.sh" "${given[@]}" out -DCMAKE_BUILD_TYPE=Debug >/dev/null 2>"$work/err"; then
    echo "FAIL: build.sh ${given[*]} ended with an error: $(cat "$work/err")"
    failures=$((failures + 1))
    continue
  fi
  configure=$(sed -n 1p "$CMAKE_WORDS")
  passed=$(printf '<%s>' "${given[@]}")
  case "$configure" in
    *"<-G><Ninja>"*|*"<-G"*"<-G"*) echo "FAIL: build.sh ${given[*]}: two generators: $configure"; failures=$((failures + 1)) ;;
    "<-S><.><-B><out><-DCMAKE_BUILD_TYPE=RelWithDebInfo>"*"$passed<-DCMAKE_BUILD_TYPE=Debug>") echo "ok: build.sh ${given[*]}" ;;
    *) echo "FAIL: build.sh ${given[*]}: configured as: $configure"; failures=$((failures + 1)) ;;
  esac
done

# A job count, in each of its forms, limits the build and never reaches the configure call.
for given in "-j 3" "-j3" "--parallel 3" "--parallel=3" "out -j 3" "-j 3 --target t"; do
  : >"$CMAKE_WORDS"
  # shellcheck disable=SC2086
  if ! "$top/scripts/build.sh" $given >/dev/null 2>"$work/err"; then
    echo "FAIL: build.sh $given ended with an error: $(cat "$work/err")"
    failures=$((failures + 1))
    continue
  fi
  configure=$(sed -n 1p "$CMAKE_WORDS")
  build=$(sed -n 2p "$CMAKE_WORDS")
  case "$configure" in
    *"<-j"*|*"<--parallel"*|*"<3>"*) echo "FAIL: build.sh $given: the job count reached the configure call: $configure"; failures=$((failures + 1)); continue ;;
  esac
  case "$build" in
    "<--build><"*"><--parallel><3>"*) echo "ok: build.sh $given" ;;
    *) echo "FAIL: build.sh $given: built as: $build"; failures=$((failures + 1)) ;;
  esac
done

# Mistakes end with the usage line and build nothing: a missing name or value, an empty target, two
# folders (an option's value taken for neither).
for wrong in "--target" "one two" "-D" "out -G" "-DX=1 -U" "-C" "-T" "-A" "--target=" "one -D X=1 two" \
             "-j" "-j x" "-jx" "-j 0" "--parallel" "--parallel=" "--parallel=-2"; do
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
