#!/usr/bin/env bash
# Interoperability of tarvzip with other ZIP tools, run through the real program without a
# terminal: archives it makes pass Info-ZIP "unzip -t" and Python's zipfile with the expected
# header values, and it extracts, byte for byte, what Info-ZIP zip (levels 0, 5, 9), Python's
# zipfile and the legacy-method samples hold. Usage: interop_test.sh TARVZIP
set -u
tarvzip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shared=${TARVOLIN_SHARED:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Input files: text-like, a sparse diskette-like image, and random bytes.
mkdir -p "$work/src"
python3 - "$work/src" <<'PY'
import os, random, sys
d = sys.argv[1]
rng = random.Random(1440)
words = [b"DISKCOPY", b"FORMAT", b"A:", b"README.TXT", b"Volume", b"label", b"\r\n", b"  "]
text = b" ".join(rng.choice(words) for _ in range(60000))
open(os.path.join(d, "TEXT.RIF"), "wb").write(text)
image = bytearray(1474560)
for i in range(0, 400000, 512):
    image[i:i + 512] = bytes((i // 512 + j) % 256 for j in range(512))
open(os.path.join(d, "IMAGE.RIF"), "wb").write(bytes(image))
open(os.path.join(d, "NOISE.RIF"), "wb").write(bytes(rng.getrandbits(8) for _ in range(300000)))
open(os.path.join(d, "EMPTY.RIF"), "wb").write(b"")
PY

# 1. Archives made by tarvzip.
for name in TEXT IMAGE NOISE EMPTY; do
  archive="$work/$name.ZIP"
  if ! "$tarvzip" -Z "$archive" "$work/src/$name.RIF" 2>"$work/err"; then
    fail "tarvzip -Z $name: $(cat "$work/err")"
    continue
  fi
  unzip -tq "$archive" >/dev/null 2>&1 || fail "unzip -t rejects $name.ZIP"
  expected_method=8
  [ "$name" = NOISE ] || [ "$name" = EMPTY ] && expected_method=0
  python3 - "$archive" "$work/src/$name.RIF" "$expected_method" <<'PY' || fail "zipfile check of $name.ZIP"
import sys, zipfile
archive, source, method = sys.argv[1], sys.argv[2], int(sys.argv[3])
with zipfile.ZipFile(archive) as z:
    assert z.testzip() is None
    (info,) = z.infolist()
    assert info.compress_type == method, info.compress_type
    assert info.create_version == 20 and info.create_system == 0, (info.create_version, info.create_system)
    assert info.extract_version == 20, info.extract_version
    assert info.flag_bits == 0, info.flag_bits
    assert info.filename.endswith(source.split("/")[-1].upper()), info.filename
    assert info.filename == info.filename.upper() and not info.filename.startswith("/")
    assert z.read(info) == open(source, "rb").read()
PY
done

# 2. Archives made by other tools, extracted by tarvzip.
extract_and_compare() {  # archive, directory of originals
  local archive=$1 originals=$2 dir
  dir=$(mktemp -d "$work/x.XXXX")
  cp "$archive" "$dir/IN.ZIP"
  if ! "$tarvzip" -U "$dir/IN.ZIP" 2>"$work/err"; then
    fail "tarvzip -U $(basename "$archive"): $(cat "$work/err")"
    return
  fi
  for f in "$originals"/*; do
    cmp -s "$f" "$dir/$(basename "$f")" || fail "$(basename "$archive"): $(basename "$f") differs"
  done
}
for level in 0 5 9; do
  (cd "$work/src" && zip -q -"$level" "$work/info-$level.zip" TEXT.RIF IMAGE.RIF NOISE.RIF EMPTY.RIF)
  extract_and_compare "$work/info-$level.zip" "$work/src"
done
# Sizes and CRC in data descriptors after the data (bit 3), as streaming writers make them.
(cd "$work/src" && zip -q -fd "$work/info-fd.zip" TEXT.RIF IMAGE.RIF NOISE.RIF EMPTY.RIF)
extract_and_compare "$work/info-fd.zip" "$work/src"
python3 - "$work/src" "$work/python.zip" <<'PY'
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name in sorted(os.listdir(src)):
        z.write(os.path.join(src, name), "sub/dir/" + name)
PY
extract_and_compare "$work/python.zip" "$work/src"

# 3. The legacy-method samples: every member's CRC is checked by tarvzip itself; the same content
#    packed with different methods must come out identical.
legacy="$shared/testdata/zip-legacy"
if [ -n "$shared" ] && [ -d "$legacy" ]; then
  for sample in "$legacy"/*.zip "$legacy"/*.ZIP; do
    base=$(basename "$sample")
    dir="$work/legacy-$base"
    mkdir -p "$dir"
    cp "$sample" "$dir/IN.ZIP"
    chmod u+w "$dir/IN.ZIP"
    if "$tarvzip" -U "$dir/IN.ZIP" 2>"$work/err"; then
      case $base in refuse-*) fail "$base was not refused" ;; esac
      # Info-ZIP decodes shrink and implode: where it can, its output must match ours.
      if unzip -qq -o -j "$sample" -d "$dir/unzip" 2>/dev/null; then
        for f in "$dir"/unzip/*; do
          cmp -s "$f" "$dir/$(basename "$f")" || fail "$base: $(basename "$f") differs from unzip"
        done
      fi
    else
      case $base in
        refuse-*) [ "$(ls "$dir")" = IN.ZIP ] || fail "$base left files: $(ls "$dir")" ;;
        *) fail "tarvzip -U $base: $(cat "$work/err")" ;;
      esac
    fi
  done
  for n in 1 2 3 4; do
    for f in TEST.EXE TEST.JPG TECT.TXT; do
      cmp -s "$work/legacy-sc-Zip.shrink.zip/$f" "$work/legacy-sc-Zip.reduce$n.zip/$f" ||
        fail "reduce$n $f differs from the shrink sample"
    done
  done
  cmp -s "$work/legacy-sc-Zip.shrink.zip/TEST.EXE" "$work/legacy-sc-Zip.implode.zip/TEST.EXE" ||
    fail "implode TEST.EXE differs from the shrink sample"
else
  echo "SKIP: legacy samples not found (TARVOLIN_SHARED/testdata/zip-legacy)"
fi

# 4. The command line: a slash instead of the hyphen does nothing at all, quietly.
mkdir -p "$work/quiet" && cd "$work/quiet"
out=$("$tarvzip" /Z A.ZIP "$work/src/TEXT.RIF" 2>&1)
status=$?
[ "$status" = 1 ] || fail "/Z gave status $status"
[ -z "$out" ] || fail "/Z wrote: $out"
[ -z "$(ls)" ] || fail "/Z made files: $(ls)"
msg=$("$tarvzip" -u "$work/src/TEXT.RIF" 2>&1 >/dev/null)
[ "$msg" = "Error! Error opening ZIP File.  Not a ZIP file" ] || fail "message was: $msg"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all interoperability checks passed"
