#!/usr/bin/env bash
# The installed tree as users meet it. Each step is one test; "stage" installs the build
# below a scratch root (DESTDIR), as a package build does, and the others use it.
#   package_test.sh STEP BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR
set -euo pipefail
step=$1 build=$2 source=$3 work=$4 libdir=$5
root=$work/root
prefix=$root$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
w16=$prefix/bin/w16

fail() { echo "FAIL: $*" >&2; exit 1; }
# Fails unless the text (second argument) holds the expected part (first).
expect_in() { [[ $2 == *"$1"* ]] || fail "expected '$1' in:"$'\n'"$2"; }

# The programs' own environment, as a user's shell has it after installing.
use_install() {
  export PATH=$prefix/bin:$PATH
  export CMAKE_PREFIX_PATH=$prefix
  export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
  unset DISPLAY W16_PATH W16_BACKEND
}

case $step in
stage)
  rm -rf "$work"
  mkdir -p "$work"
  DESTDIR=$root cmake --install "$build" > "$work/install.log"
  ;;
layout)
  [ -x "$w16" ] || fail "no launcher at $w16"
  private=$prefix/$libdir/w16
  for f in "$private/modules/tamble2.w16" "$private/modules/vcat.w16" "$prefix/include/vexlo/vexlo.h" \
           "$prefix/include/w16/windows.h" "$prefix/$libdir/libvexlo.a" \
           "$prefix/share/doc/w16/copyright" "$prefix/share/doc/w16/writing-programs.md" \
           "$prefix/share/man/man1/w16.1.gz" "$prefix/share/man/man3/vexlo.3.gz"; do
    [ -e "$f" ] || fail "missing ${f#$root}"
  done
  [ ! -e "$prefix/include/w16/testapi.h" ] || fail "the test header is installed"
  [ -z "$(find "$prefix/$libdir" -maxdepth 1 -name 'libw16*')" ] || fail "libw16 in the public libdir"
  readelf -d "$private/libw16.so" | grep -q 'SONAME.*\[libw16\.so\.[0-9]' || fail "libw16 has no versioned SONAME"
  readelf -d "$w16" | grep -q 'RUNPATH.*\$ORIGIN/' || fail "w16 finds libw16 by no relative RUNPATH"
  copyright=$(cat "$prefix/share/doc/w16/copyright")
  for licence in "License: Expat" "License: OFL-1.1" "License: public-domain" "Public domain font"; do
    expect_in "$licence" "$copyright"
  done
  expect_in "W16 1" "$(gzip -dc "$prefix/share/man/man1/w16.1.gz")"
  ;;
run)
  use_install
  out=$(w16 tamble2)
  expect_in $'Windows v. 3.0\nEnhanced mode\n1 tasks running' "$out"
  expect_in "w16 " "$(w16 --version)"
  # The installed launcher takes programs from W16_PATH before its own.
  mkdir -p "$work/path"
  cp "$prefix/$libdir/w16/modules/tamble2.w16" "$work/path/mine.w16"
  expect_in "Enhanced mode" "$(W16_PATH=/nonexistent:$work/path w16 MINE)"
  ;;
prefix)
  # Any prefix, not only the configured one: every installed path is relative.
  other=$work/elsewhere
  rm -rf "$other"
  cmake --install "$build" --prefix "$other" > /dev/null
  expect_in "1 tasks running" "$("$other/bin/w16" --backend headless tamble2)"
  expect_in "-L$other/" "$(PKG_CONFIG_PATH=$other/$libdir/pkgconfig pkg-config --libs vexlo)"
  ;;
cmake)
  use_install
  out=$work/external
  cmake -S "$source/examples/external" -B "$out" > "$work/external.log"
  cmake --build "$out" >> "$work/external.log"
  expect_in "Hello from VEXLO, 2 + 2 = 4" "$(w16 "$out/hello.w16")"
  ctest --test-dir "$out" --output-on-failure
  ;;
pkgconfig)
  use_install
  flags=$(pkg-config --cflags --libs vexlo)
  expect_in "-I$prefix/" "$flags"
  cc -Wall -Wextra -Werror -std=c11 -shared -fPIC -o "$work/greet.w16" "$source/examples/external/greet.c" $flags
  c++ -Wall -Wextra -Werror -shared -fPIC -o "$work/hello.w16" "$source/examples/external/hello.cpp" $flags
  expect_in "Hello, Ada!" "$(w16 --script "$source/examples/external/greet.script" "$work/greet.w16")"
  expect_in "Hello from VEXLO" "$(w16 "$work/hello.w16")"
  ;;
guide)
  use_install
  dir=$work/guide
  rm -rf "$dir"
  mkdir -p "$dir"
  # Files and commands come from the fenced blocks after <!-- file NAME -->, <!-- run -->
  # and <!-- output --> marks; each run block's output must hold the output block after it.
  awk -v dir="$dir" '
    /^<!-- file / { kind = "file"; name = $3; next }
    /^<!-- run -->/ { kind = "run"; ++runs; next }
    /^<!-- output -->/ { kind = "output"; next }
    /^```/ {
      if (inside) { inside = 0; kind = ""; next }
      if (kind != "") {
        inside = 1
        target = kind == "file" ? dir "/" name : dir "/" kind "." runs
        printf "" > target
      }
      next
    }
    inside { print >> target }
  ' "$source/docs/writing-programs.md"
  cd "$dir"
  for script in $(ls run.* | sort -t. -k2 -n); do
    n=${script#run.}
    echo "--- $(cat "$script")"
    got=$(bash -euo pipefail "$script" 2>&1) || fail "block $n failed:"$'\n'"$got"
    [ ! -e "output.$n" ] || expect_in "$(cat "output.$n")" "$got"
  done
  ;;
deb)
  # The package as `cpack -G DEB` makes it from this build, unpacked into a root of its
  # own and run from there.
  out=$work/deb
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; fail "cpack"; }
  deb=$(ls "$out"/w16_*.deb)
  info=$(dpkg-deb --info "$deb")
  expect_in "Package: w16" "$info"
  expect_in "libpng16-16" "$info"
  ls "$out"/w16-dbgsym_*.ddeb > /dev/null || fail "no debug symbols package"
  dpkg-deb -x "$deb" "$out/root"
  for f in $(find "$out/root" -name '*.so*' -o -name '*.w16' -o -path '*/bin/*' -type f); do
    [ -L "$f" ] || ! readelf -S "$f" | grep -q '\.debug_info' || fail "${f#$out/root} is not stripped"
  done
  report=$("$out/root/usr/bin/w16" --backend headless tamble2)
  expect_in "1 tasks running" "$report"
  command -v lintian > /dev/null || fail "lintian is not installed (scripts/setup-debian.sh test installs it)"
  lintian --fail-on error "$deb"
  # Its dependencies can be had (apt only simulates here).
  apt-get install --simulate --no-install-recommends "$deb" > "$out/apt.log" 2>&1 ||
    { cat "$out/apt.log"; fail "apt cannot install it"; }
  ;;
*)
  fail "unknown step $step"
  ;;
esac
