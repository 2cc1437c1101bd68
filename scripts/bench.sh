#!/usr/bin/env bash
# Benchmarks the programs against the least work their jobs need, side by side:
#   - dirpull over a 64-disk container (6,393 files) against bench/baseline
#     writing the same tree with one open, one write and one close per file;
#   - sectorcut cutting a whole disk against dd copying as many bytes;
#   - dirpull over 1, 8 and 64 disks, to show how the cost grows;
#   - d88info -l -j over the 64-disk container, which hashes every file, disk
#     and the container, against d88info -t (no hashes) and against sha256sum
#     over the container's bytes and over the files dirpull extracts;
#   - d88info --html over the 64-disk container against d88info -t -l -j,
#     and the page's size (at most 4 MB);
#   - d88info --diff of two identical 64-disk containers against cmp over the
#     same two files (at most 3x), and of two that differ in every sector
#     against d88info -l -j over each of them (at most 1x), and its peak
#     memory over 1 and 64 disks;
#   - d88merge of two 64-disk dumps that differ in three places (a CRC error
#     in one, whole in the other), the output written and flushed, against
#     d88info --diff of the same two (at most 3x), and its peak memory over 1
#     and 64 disks (flat: a disk at a time);
#   - d88info -l -j over a collection of 10,000 containers of mixed sizes,
#     some damaged (bench/make_collection), in one process, against sha256sum
#     and openssl dgst -sha256 over the same files, and its peak memory
#     against that of the collection's largest container alone;
#   - d88info -r --report over the same collection against its -l -j (at most
#     5x), and the report's peak memory over the whole collection against
#     that over its first tenth (flat: at most 1.25x);
#   - bytes read from the kernel per container byte, system calls per
#     extracted file of dirpull and of the baseline (strace), and peak memory
#     (/usr/bin/time);
#   - the reader's and the SHA-256's Google Benchmarks (bytes a second).
# Prints medians of several repetitions and their ratios.
#
#   scripts/bench.sh [REPETITIONS]        (default 7)
#
# The runs write into a scratch folder on /dev/shm (memory), so that the
# programs' own work shows rather than the disk's; BENCH_DIR=folder puts it
# elsewhere. DIRPULL=path, SECTORCUT=path, D88INFO=path and D88MERGE=path measure other
# builds of the programs; D88INFO_BEFORE=path also times that d88info's -l -j
# over the 64 disks beside this one's. COLLECTION=N makes the collection of N
# containers instead of 10,000.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-7}
root=$PWD
build=$root/build-bench

. scripts/lib.sh
. scripts/need_packages.sh
need_packages bench.sh "${build_packages[@]}" libbenchmark-dev strace time

cmake -S . -B "$build" -DD88_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 >/dev/null
dirpull=$(realpath "${DIRPULL:-$build/dirpull/dirpull}")
sectorcut=$(realpath "${SECTORCUT:-$build/sectorcut/sectorcut}")
d88info=$(realpath "${D88INFO:-$build/d88info/d88info}")
d88merge=$(realpath "${D88MERGE:-$build/d88merge/d88merge}")
before=${D88INFO_BEFORE:+$(realpath "$D88INFO_BEFORE")}
baseline=$build/bench/baseline
collection_size=${COLLECTION:-10000}

scratch=${BENCH_DIR:-}
if [ -z "$scratch" ]; then
  scratch=/dev/shm
  [ -d "$scratch" ] && [ -w "$scratch" ] || scratch=${TMPDIR:-/tmp}
fi
mkdir -p "$scratch"
work=$(mktemp -d "$(realpath "$scratch")/d88bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
for disks in 1 8 64; do
  "$build/bench/make_bench" "$disks" "c$disks"
done
# For --diff: copies of the same bytes, and the 64 disks with every sector changed.
cp c1.d88 c1-copy.d88
cp c64.d88 c64-copy.d88
"$build/bench/make_bench" 64 c64x --every-sector-differs
# For d88merge: the 64 disks with a CRC error in the first record of disks 3,
# 17 and 40 (the status byte of the record at the start of track 0), and the
# first disk alone with one in the same place.
cp c64.d88 c64-few.d88
for disk in 3 17 40; do
  printf '\xb0' | dd of=c64-few.d88 bs=1 seek=$((disk * disk_bytes + 688 + 8)) conv=notrunc status=none
done
head -c "$disk_bytes" c64.d88 >c1-few.d88
printf '\xb0' | dd of=c1-few.d88 bs=1 seek=$((688 + 8)) conv=notrunc status=none
mkdir collection
"$build/bench/make_collection" "$collection_size" collection
mapfile -t collection < <(cd collection && find . -name '*.d88' | sort | sed 's|^\./|../collection/|')
collection_bytes=$(cat collection/* | wc -c)
largest=../collection/$(cd collection && find . -name '*.d88' -printf '%s %f\n' | sort -n | tail -1 | cut -d' ' -f2)
files=$(wc -l <c64.list)
container=$(stat -c %s c64.d88)
c1_bytes=$(stat -c %s c1.d88)
cut_bytes=$volume_bytes

echo "scratch folder on $(stat -f -c %T "$work"); load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) cores"

# The programs must give the very tree the baseline writes.
mkdir check-a check-b
(cd check-a && "$dirpull" ../c64.d88 >/dev/null)
(cd check-b && "$baseline" ../c64.list ../c64.blob)
diff -r check-a check-b >/dev/null || { echo "dirpull's tree differs from the baseline's" >&2; exit 1; }
rm -rf check-b
mv check-a tree
# The extracted files that sha256sum hashes, as seen from the folder run/,
# and d88info's hashes must be sha256sum's.
mapfile -t extracted < <(cd tree && find . -type f | sort | sed 's|^\./|../tree/|')
extracted_bytes=$(cat tree/*/* | wc -c)
(cd tree && "$d88info" ../c64.d88 -s | sha256sum -c --quiet) ||
  { echo "d88info's manifest does not check the extracted files" >&2; exit 1; }
grep -q "^{\"path\":\"c64.d88\",\"bytes\":$container,\"sha256\":\"$(sha256sum c64.d88 | cut -c1-64)\"," \
  <("$d88info" c64.d88 -l -j) || { echo "d88info's hash of the container is not sha256sum's" >&2; exit 1; }
# --diff: the copy is the same, and the changed container differs in every
# sector of every disk.
"$d88info" c64.d88 c64-copy.d88 --diff >/dev/null || { echo "d88info --diff: a copy differs" >&2; exit 1; }
status=0
every_sector=$("$d88info" c64.d88 c64x.d88 --diff -j) || status=$?
if [ "$status" != 1 ] || [[ "$every_sector" != *'"summary":{"places":{"same":0,"data":32256,'* ]]; then
  echo "d88info --diff: not every sector of the changed container differs" >&2
  exit 1
fi
# d88merge repairs the three places from the plain dump: the plain dump back.
"$d88merge" c64-few.d88 c64.d88 -o merged.d88 >/dev/null || { echo "d88merge: the merge is not whole" >&2; exit 1; }
cmp -s merged.d88 c64.d88 || { echo "d88merge: the merge is not the plain dump" >&2; exit 1; }
rm merged.d88
# Over the collection, one document a line, one for each container.
[ "$(cd collection && "$d88info" ./* -l -j | wc -l)" = "$collection_size" ] ||
  { echo "d88info -l -j does not give one line for each container of the collection" >&2; exit 1; }

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# time_into NAME COMMAND...: runs COMMAND in a fresh folder and appends its
# wall time in microseconds to the file NAME.times.
time_into() {
  local name=$1
  shift
  rm -rf run && mkdir run && sync
  local start end
  start=$(now_us)
  (cd run && "$@" >/dev/null)
  end=$(now_us)
  echo $((end - start)) >>"$name.times"
}

median_ms() { sort -n "$1.times" | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.2f", m/1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

# Each pair runs in turns, first one then the other first, so that neither
# always follows the removal of the other's tree.
short_reps=$((reps * 5))
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    time_into dirpull64 "$dirpull" ../c64.d88
    time_into baseline64 "$baseline" ../c64.list ../c64.blob
  else
    time_into baseline64 "$baseline" ../c64.list ../c64.blob
    time_into dirpull64 "$dirpull" ../c64.d88
  fi
  time_into dirpull8 "$dirpull" ../c8.d88
  time_into dirpull1 "$dirpull" ../c1.d88
done
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    time_into info_lj "$d88info" ../c64.d88 -l -j
    time_into sum_container sha256sum ../c64.d88
    time_into sum_files sha256sum "${extracted[@]}"
    time_into info_t "$d88info" ../c64.d88 -t
  else
    time_into info_t "$d88info" ../c64.d88 -t
    time_into sum_files sha256sum "${extracted[@]}"
    time_into sum_container sha256sum ../c64.d88
    time_into info_lj "$d88info" ../c64.d88 -l -j
  fi
done
if [ -n "$before" ]; then
  for ((i = 0; i < reps; i++)); do
    if ((i % 2 == 0)); then
      time_into info_lj_now "$d88info" ../c64.d88 -l -j
      time_into info_lj_before "$before" ../c64.d88 -l -j
    else
      time_into info_lj_before "$before" ../c64.d88 -l -j
      time_into info_lj_now "$d88info" ../c64.d88 -l -j
    fi
  done
fi
# The collection takes seconds a run: half the repetitions, at least three.
collection_reps=$(((reps + 1) / 2 > 3 ? (reps + 1) / 2 : 3))
for ((i = 0; i < collection_reps; i++)); do
  if ((i % 2 == 0)); then
    time_into col_report "$d88info" -r ../collection --report report
    time_into col_info "$d88info" "${collection[@]}" -l -j
    time_into col_sum sha256sum "${collection[@]}"
    time_into col_openssl openssl dgst -sha256 "${collection[@]}"
  else
    time_into col_openssl openssl dgst -sha256 "${collection[@]}"
    time_into col_sum sha256sum "${collection[@]}"
    time_into col_info "$d88info" "${collection[@]}" -l -j
    time_into col_report "$d88info" -r ../collection --report report
  fi
done
for ((i = 0; i < short_reps; i++)); do
  if ((i % 2 == 0)); then
    time_into sectorcut "$sectorcut" ../c1.d88 out.bin 0 0 1 $cut_bytes
    time_into dd dd if=../c1.d88 of=out.bin bs=$cut_bytes count=1 status=none
  else
    time_into dd dd if=../c1.d88 of=out.bin bs=$cut_bytes count=1 status=none
    time_into sectorcut "$sectorcut" ../c1.d88 out.bin 0 0 1 $cut_bytes
  fi
done
# Both containers' -l -j, one after the other: what --diff over them may take;
# and the --diff of them, which exits 1.
both_lj() { "$d88info" ../c64.d88 -l -j && "$d88info" ../c64x.d88 -l -j; }
diff_every_sector() { "$d88info" ../c64.d88 ../c64x.d88 --diff || [ $? = 1 ]; }
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    time_into diff_same "$d88info" ../c64.d88 ../c64-copy.d88 --diff
    time_into cmp_same cmp ../c64.d88 ../c64-copy.d88
    time_into diff_every diff_every_sector
    time_into lj_both both_lj
  else
    time_into lj_both both_lj
    time_into diff_every diff_every_sector
    time_into cmp_same cmp ../c64.d88 ../c64-copy.d88
    time_into diff_same "$d88info" ../c64.d88 ../c64-copy.d88 --diff
  fi
done
# d88merge against --diff of the same two dumps, which exits 1.
diff_few() { "$d88info" ../c64-few.d88 ../c64.d88 --diff || [ $? = 1 ]; }
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    time_into merge_few "$d88merge" ../c64-few.d88 ../c64.d88 -o out.d88
    time_into diff_few diff_few
  else
    time_into diff_few diff_few
    time_into merge_few "$d88merge" ../c64-few.d88 ../c64.d88 -o out.d88
  fi
done
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    time_into info_json "$d88info" ../c64.d88 -t -l -j
    time_into info_html "$d88info" ../c64.d88 --html
  else
    time_into info_html "$d88info" ../c64.d88 --html
    time_into info_json "$d88info" ../c64.d88 -t -l -j
  fi
done
rm -rf run
page_bytes=$("$d88info" c64.d88 --html | wc -c)
page_limit=$((4 * 1024 * 1024))

# Bytes that read system calls returned, and system calls by name.
bytes_read() {
  strace -f -qq -e trace=read,pread64,readv -o trace.log "$@" >/dev/null
  awk -F'= ' '$NF ~ /^[0-9]+/ {s += $NF} END {print s + 0}' trace.log
}
mkdir run && cd run
dirpull_read=$(bytes_read "$dirpull" ../c64.d88)
cd .. && rm -rf run && mkdir run && cd run
cut_read=$(bytes_read "$sectorcut" ../c1.d88 out.bin 0 0 1 $cut_bytes)
cd .. && rm -rf run && mkdir run && cd run
strace -f -c -o ../calls.txt "$dirpull" ../c64.d88 >/dev/null
cd .. && rm -rf run && mkdir run && cd run
strace -f -c -o ../baseline-calls.txt "$baseline" ../c64.list ../c64.blob >/dev/null
cd .. && rm -rf run
# per_file CALL [TABLE]: calls of that name (or "total") per extracted file in
# strace's table (calls.txt, dirpull's).
per_file() {
  awk -v files="$files" -v want="$1" '
    $NF == want {printf "%.2f", $4 / files; found = 1}
    END {if (!found) printf "0"}' "${2:-calls.txt}"
}

# peak_kib COMMAND...: its peak memory; time writes a line before it for a
# command that exits other than 0.
peak_kib() { /usr/bin/time -f %M -o peak.txt "$@" >/dev/null 2>&1; tail -n 1 peak.txt; }
mkdir run && cd run
dirpull_peak=$(peak_kib "$dirpull" ../c64.d88)
cd .. && rm -rf run && mkdir run && cd run
baseline_peak=$(peak_kib "$baseline" ../c64.list ../c64.blob)
cut_peak=$(peak_kib "$sectorcut" ../c1.d88 out.bin 0 0 1 $cut_bytes)
dd_peak=$(peak_kib dd if=../c1.d88 of=out.bin bs=$cut_bytes count=1 status=none)
collection_peak=$(peak_kib "$d88info" "${collection[@]}" -l -j)
largest_peak=$(peak_kib "$d88info" "$largest" -l -j)
report_peak=$(peak_kib "$d88info" -r ../collection --report report-all)
printf '%s\0' "${collection[@]:0:$((collection_size / 10))}" >tenth.list
report_tenth_peak=$(peak_kib "$d88info" --files0-from=tenth.list --report report-tenth)
rm -rf report-all report-tenth
info_peak=$(peak_kib "$d88info" ../c64.d88 -l -j)
diff_peak_1=$(peak_kib "$d88info" ../c1.d88 ../c1-copy.d88 --diff)
diff_peak_same=$(peak_kib "$d88info" ../c64.d88 ../c64-copy.d88 --diff)
diff_peak_every=$(peak_kib "$d88info" ../c64.d88 ../c64x.d88 --diff)
merge_peak_1=$(peak_kib "$d88merge" ../c1-few.d88 ../c1.d88 -o out1.d88)
merge_peak_64=$(peak_kib "$d88merge" ../c64-few.d88 ../c64.d88 -o out64.d88)
cd .. && rm -rf run

d64=$(median_ms dirpull64)
b64=$(median_ms baseline64)
d8=$(median_ms dirpull8)
d1=$(median_ms dirpull1)
sc=$(median_ms sectorcut)
col_report=$(median_ms col_report)
dd=$(median_ms dd)
lj=$(median_ms info_lj)
info_t=$(median_ms info_t)
sum_c=$(median_ms sum_container)
sum_f=$(median_ms sum_files)
# d88info -l -j hashes the container, every disk's bytes (here all of the
# container's but none after the last disk) and every file.
hashed=$((2 * container + extracted_bytes))
mb_per_s() { awk -v b="$1" -v ms="$2" 'BEGIN {printf "%.0f MB/s", b / ms / 1000}'; }
diff_same=$(median_ms diff_same)
cmp_same=$(median_ms cmp_same)
diff_every=$(median_ms diff_every)
lj_both=$(median_ms lj_both)
merge_few=$(median_ms merge_few)
diff_few=$(median_ms diff_few)
ij=$(median_ms info_json)
ih=$(median_ms info_html)
col_info=$(median_ms col_info)
col_sum=$(median_ms col_sum)
col_openssl=$(median_ms col_openssl)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Medians of $reps runs ($short_reps for the whole-disk cut), wall time in ms:"
printf '  %-44s %9s %s\n' "dirpull, 64 disks, $files files" "$d64" "$(ratio "$d64" "$b64")x the baseline (goal: at most 1.05x)"
printf '  %-44s %9s\n' "baseline writing the same tree" "$b64"
printf '  %-44s %9s %s\n' "sectorcut, whole disk ($cut_bytes bytes)" "$sc" "$(ratio "$sc" "$dd")x dd"
printf '  %-44s %9s\n' "dd, the same number of bytes in one block" "$dd"
printf '  %-44s %9s %s\n' "dirpull, 1 disk" "$d1" "$d1 ms a disk"
printf '  %-44s %9s %s\n' "dirpull, 8 disks" "$d8" "$(awk -v t="$d8" 'BEGIN {printf "%.2f", t/8}') ms a disk"
printf '  %-44s %9s %s\n' "dirpull, 64 disks" "$d64" "$(awk -v t="$d64" 'BEGIN {printf "%.2f", t/64}') ms a disk"
printf '  %-44s %9s\n' "each disk added from 1 to 8 disks" "$(awk -v a="$d1" -v b="$d8" 'BEGIN {printf "%.2f", (b-a)/7}')"
printf '  %-44s %9s\n' "each disk added from 8 to 64 disks" "$(awk -v a="$d8" -v b="$d64" 'BEGIN {printf "%.2f", (b-a)/56}')"
printf '  %-44s %9s\n' "d88info -t -l -j, 64 disks" "$ij"
printf '  %-44s %9s %s\n' "d88info --html, 64 disks" "$ih" "$(ratio "$ih" "$ij")x -t -l -j (at most 1.5x)"
echo
echo "d88info --diff, 64 disks ($container bytes each), medians of $reps runs, ms:"
printf '  %-44s %9s %s\n' "the same bytes" "$diff_same" "$(ratio "$diff_same" "$cmp_same")x cmp (at most 3x)"
printf '  %-44s %9s\n' "cmp over the same two files" "$cmp_same"
printf '  %-44s %9s %s\n' "every sector different" "$diff_every" \
  "$(ratio "$diff_every" "$lj_both")x -l -j over each (at most 1x)"
printf '  %-44s %9s\n' "d88info -l -j over the one, then the other" "$lj_both"
echo
echo "d88merge, 64 disks ($container bytes each) differing in 3 places, medians of $reps runs, ms:"
printf '  %-44s %9s %s\n' "merged, written and flushed" "$merge_few" \
  "$(ratio "$merge_few" "$diff_few")x d88info --diff of the two (at most 3x)"
printf '  %-44s %9s\n' "d88info --diff of the same two" "$diff_few"
echo
echo "d88info --html's page for 64 disks: $page_bytes bytes, $(ratio "$page_bytes" "$page_limit") of 4 MB"
echo
echo "Hashing, 64 disks ($container bytes; $files files, $extracted_bytes bytes extracted), medians of $reps runs, ms:"
printf '  %-44s %9s %s\n' "d88info -l -j (every file, disk, container)" "$lj" \
  "$(ratio "$lj" "$sum_c")x sha256sum over the container, $(ratio "$lj" "$sum_f")x over the files"
printf '  %-44s %9s %s\n' "" "" "$hashed bytes hashed: $(mb_per_s "$hashed" "$lj")"
printf '  %-44s %9s %s\n' "d88info -t (no hashes)" "$info_t" "$(ratio "$info_t" "$lj")x d88info -l -j"
if [ -n "$before" ]; then
  lj_now=$(median_ms info_lj_now)
  lj_before=$(median_ms info_lj_before)
  printf '  %-44s %9s %s\n' "d88info -l -j, taking turns with D88INFO_BEFORE" "$lj_now" \
    "$(ratio "$lj_now" "$lj_before")x $before (at most 1.1x)"
  printf '  %-44s %9s\n' "D88INFO_BEFORE -l -j" "$lj_before"
fi
printf '  %-44s %9s %s\n' "sha256sum over the container" "$sum_c" "$(mb_per_s "$container" "$sum_c")"
printf '  %-44s %9s %s\n' "sha256sum over the ${#extracted[@]} extracted files" "$sum_f" "$(mb_per_s "$extracted_bytes" "$sum_f")"
echo
echo "The collection: $collection_size containers, $collection_bytes bytes, medians of $collection_reps runs, ms:"
printf '  %-44s %9s %s\n' "d88info -l -j over all, in one process" "$col_info" \
  "$(ratio "$col_info" "$col_sum")x sha256sum (at most 1.5x), $(ratio "$col_info" "$col_openssl")x openssl dgst"
printf '  %-44s %9s %s\n' "d88info -r --report, a page a container" "$col_report" \
  "$(ratio "$col_report" "$col_info")x -l -j (at most 5x)"
printf '  %-44s %9s %s\n' "sha256sum over the same files" "$col_sum" "$(mb_per_s "$collection_bytes" "$col_sum")"
printf '  %-44s %9s %s\n' "openssl dgst -sha256 over the same files" "$col_openssl" \
  "$(mb_per_s "$collection_bytes" "$col_openssl")"
echo
echo "Bytes read from the kernel per container byte:"
printf '  %-44s %s\n' "dirpull, 64 disks ($container bytes)" "$(ratio "$dirpull_read" "$container") ($dirpull_read bytes)"
printf '  %-44s %s\n' "sectorcut, whole disk ($c1_bytes bytes)" "$(ratio "$cut_read" "$c1_bytes") ($cut_read bytes)"
echo
echo "System calls per extracted file (64 disks, strace -f -c; the whole process, its start included):"
printf '  dirpull  total %s: openat %s, write %s, close %s, stat %s, read %s, lseek %s\n' \
  "$(per_file total)" "$(per_file openat)" "$(per_file write)" "$(per_file close)" "$(per_file newfstatat)" \
  "$(per_file read)" "$(per_file lseek)"
baseline_calls="baseline-calls.txt"
printf '  baseline total %s: openat %s, write %s, close %s\n' "$(per_file total $baseline_calls)" \
  "$(per_file openat $baseline_calls)" "$(per_file write $baseline_calls)" "$(per_file close $baseline_calls)"
printf '  dirpull makes %sx the baseline'"'"'s calls; beyond one openat, write and close a file, its own are the\n' \
  "$(ratio "$(per_file total)" "$(per_file total $baseline_calls)")"
echo "  container's reads and seeks, the listing's writes and the folders' mkdir, chdir and fchdir"
echo
echo "Peak memory (max RSS, KiB):"
printf '  dirpull %s, baseline %s, sectorcut %s, dd %s\n' "$dirpull_peak" "$baseline_peak" "$cut_peak" "$dd_peak"
printf '  d88info -l -j: 64 disks %s; the collection %s, its largest container (%s bytes) alone %s\n' \
  "$info_peak" "$collection_peak" "$(stat -c %s "collection/${largest##*/}")" "$largest_peak"
printf '  d88info --report: the collection %s, its first tenth %s (%sx; flat: at most 1.25x)\n' \
  "$report_peak" "$report_tenth_peak" "$(ratio "$report_peak" "$report_tenth_peak")"
printf '  d88info --diff: 1 disk the same %s; 64 disks the same %s, every sector different %s\n' \
  "$diff_peak_1" "$diff_peak_same" "$diff_peak_every"
printf '  d88merge: 1 disk %s, 64 disks %s (a disk at a time: flat)\n' "$merge_peak_1" "$merge_peak_64"
echo
echo "Reader benchmark:"
"$build/bench/reader_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
echo
echo "SHA-256 benchmark (platform/sha256.h, over pieces of 4 KiB, 64 KiB and a whole disk):"
"$build/bench/hash_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
