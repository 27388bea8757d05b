#!/usr/bin/env bash
# scripts/run.sh as it runs first on a machine without the test suite's tools,
# in a clean copy of the tree (the files git tracks, as they stand now). Its
# scripts/deps.sh is shown a machine without clang, valgrind, Google Benchmark,
# GoogleTest or jsonschema (a dpkg-query in front of the real one says they
# are not installed) and an apt-get and sudo that fail the run when called:
#   - run.sh asks to install nothing, builds only what it runs (neither
#     GoogleTest nor Google Benchmark is looked for, no test or benchmark is
#     built) and prints the report and nothing else;
#   - with a source broken, run.sh fails with the build's output on stderr
#     and nothing on stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh --run git

out=$PWD/build-first-run
rm -rf "$out"
mkdir -p "$out/tree" "$out/bin"
fail() { sorn_fail "first run" "$@"; }
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$out/tree"

absent="clang libclang-rt-14-dev valgrind libbenchmark-dev googletest libgtest-dev libgmock-dev python3-jsonschema"
real_dpkg_query=$(command -v dpkg-query)
cat >"$out/bin/dpkg-query" <<SHIM
#!/bin/sh
# The package is the last argument.
for package; do :; done
case " $absent " in *" \$package "*) exit 1 ;; esac
exec $real_dpkg_query "\$@"
SHIM
for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/asked"\nexit 1\n' "$tool" "$out" >"$out/bin/$tool"
done
chmod +x "$out/bin/"*
first_run() { (cd "$out/tree" && PATH="$out/bin:$PATH" scripts/run.sh) >"$out/stdout" 2>"$out/stderr"; }

# The report and nothing else: the host's own output, times aside.
status=0
first_run || status=$?
[ ! -e "$out/asked" ] || fail "run.sh asked to install: $(grep '^Installing: ' "$out/stderr" || cat "$out/asked")"
[ "$status" -eq 0 ] || fail "run.sh exited $status: $(cat "$out/stderr")"
[ ! -s "$out/stderr" ] || fail "run.sh wrote to stderr: $(cat "$out/stderr")"
untimed() { sed -E 's/[0-9]+\.[0-9]+ ms/N ms/g' "$1"; }
"$out/tree/build/bin/sorn-host" >"$out/host-stdout"
report_diff=$(diff <(untimed "$out/host-stdout") <(untimed "$out/stdout")) ||
    fail "run.sh printed more than the report: $report_diff"
grep -q '^Summary: 13 assets, 9 translated, 4 failed' "$out/stdout" || fail "no summary: $(cat "$out/stdout")"
! grep -E '^(GTest|benchmark)_DIR:' "$out/tree/build/CMakeCache.txt" ||
    fail "the configure looked for GoogleTest or Google Benchmark"
built=$(ls "$out/tree/build/bin")
! grep -E 'Test$|^sorn-bench$' <<<"$built" || fail "tests or benchmarks were built"
echo "first run: the report alone, nothing installed, $(wc -l <<<"$built") files in build/bin"

# A build that fails shows why, and the host does not run.
echo '#error broken on purpose by the first-run test' >>"$out/tree/samples/module/Names.cpp"
status=0
first_run || status=$?
[ "$status" -ne 0 ] || fail "run.sh succeeded over a broken source"
[ ! -s "$out/stdout" ] || fail "run.sh printed a report over a broken source: $(cat "$out/stdout")"
grep -q 'broken on purpose' "$out/stderr" || fail "the build's output was not shown: $(cat "$out/stderr")"
grep -q 'the build failed' "$out/stderr" || fail "run.sh did not say the build failed: $(cat "$out/stderr")"
echo "first run: a failed build shows its output and exits $status"
