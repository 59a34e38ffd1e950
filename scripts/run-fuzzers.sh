#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time each, from a
# corpus seeded with the project's own files, and says how many inputs each ran.
# Usage: scripts/run-fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
build=${1:?build folder}
seconds=${2:-120}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$build/fuzz-corpus
mkdir -p "$corpus"/{fuzz_pinyin,fuzz_template,fuzz_settings,fuzz_biff2,fuzz_xlswriter,fuzz_gs1}
cp "$root"/printing/templates/*.rmf "$corpus/fuzz_template/" 2>/dev/null
cp "$root"/pinyin/*.cpp "$corpus/fuzz_pinyin/" 2>/dev/null
printf ']d20106901234567892112603011727033110B001\03521SN7' > "$corpus/fuzz_gs1/seed-datamatrix"
printf '(01)06901234567892(17)270300(10)B-1' > "$corpus/fuzz_gs1/seed-printed"
printf '[Dadur]\nstr_gsmc=Quvo\nstrjxqts=180\nstrbfts=30\n' > "$corpus/fuzz_settings/seed.ini"
printf '客户名称,拼音助记符,电话,地址,是否客户\n甲,,1,"a,b",客户\n' > "$corpus/fuzz_biff2/seed.csv"
find "$build" "$root/tests" -name '*.xls' -size -64k -exec cp {} "$corpus/fuzz_biff2/" \; 2>/dev/null
status=0
export QT_QPA_PLATFORM=offscreen
for target in fuzz_pinyin fuzz_template fuzz_settings fuzz_biff2 fuzz_xlswriter fuzz_gs1; do
  log=$build/$target.log
  mkdir -p "$build/$target-crashes"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$target-crashes/" "$corpus/$target" > "$log" 2>&1
  rc=$?
  runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  if [ $rc -ne 0 ]; then
    echo "$target: FAULT after ${runs:-?} inputs — see $log and $build/$target-crashes/"
    status=1
  else
    echo "$target: ${runs:-?} inputs in ${seconds}s, no fault"
  fi
done
exit $status
