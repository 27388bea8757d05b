#!/usr/bin/env bash
# The README's two commands on a machine as new as a Debian machine gets: a
# minimal system of this machine's Debian release, made with debootstrap in
# build-fresh-machine/root, into which the files git tracks are copied as they
# stand now. Nothing of this machine's packages is there: no compiler, no
# CMake, no clang, valgrind, GoogleTest or Google Benchmark.
#   - scripts/run.sh installs what it needs and no more (none of the test
#     suite's or the other jobs' tools), prints the report and nothing else on
#     standard output, and builds no test or benchmark;
#   - scripts/test.sh after it installs what the suite needs, and the whole
#     suite passes.
# Needs root (debootstrap, chroot, a mount namespace) and Debian's archive.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
fail() { sorn_fail "fresh machine" "$@"; }
[ "$(id -u)" -eq 0 ] || fail "needs root, for debootstrap and chroot"
scripts/deps.sh --run debootstrap git

out=$PWD/build-fresh-machine
root=$out/root
# The machine's mounts live in a namespace of their own and are gone by now;
# never leave this file system all the same.
rm -rf --one-file-system "$out"
mkdir -p "$out"
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || fail "no Debian release named in /etc/os-release"
start=$SECONDS
debootstrap --variant=minbase "$release" "$root" >"$out/debootstrap.log" 2>&1 ||
    fail "debootstrap $release: $(tail -20 "$out/debootstrap.log")"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir "$root/src"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$root/src"
echo "fresh machine: Debian $release made in $((SECONDS - start)) s"

# in_machine COMMAND...: runs the command in the machine, in /src, with the
# machine's own environment, less what CI and the build's parallelism set.
in_machine() {
    unshare --mount --propagation private -- /bin/sh -c '
        root=$1
        shift
        mount --bind "$root" "$root" &&
            mount -t proc proc "$root/proc" &&
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" &&
            mount -t tmpfs tmpfs "$root/dev/shm" &&
            exec chroot "$root" /bin/sh -c "cd /src && exec \"\$@\"" sh "$@"' \
        sh "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        ${SORN_WARNINGS_AS_ERRORS:+SORN_WARNINGS_AS_ERRORS=$SORN_WARNINGS_AS_ERRORS} \
        ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} "$@"
}
packages() { in_machine dpkg-query -W -f='${Package}\n' | sort; }

packages >"$out/packages-new"
start=$SECONDS
status=0
in_machine scripts/run.sh >"$out/run.stdout" 2>"$out/run.stderr" || status=$?
[ "$status" -eq 0 ] || fail "run.sh exited $status: $(tail -40 "$out/run.stderr")"
packages >"$out/packages-run"
installed=$(comm -13 "$out/packages-new" "$out/packages-run")
! grep -E '^(clang|libclang|llvm|libllvm|valgrind|libbenchmark|googletest|libgtest|libgmock|python3-jsonschema)' \
    <<<"$installed" || fail "run.sh installed the above"
untimed() { sed -E 's/[0-9]+\.[0-9]+ ms/N ms/g' "$1"; }
in_machine build/bin/sorn-host >"$out/host.stdout"
report_diff=$(diff <(untimed "$out/host.stdout") <(untimed "$out/run.stdout")) ||
    fail "run.sh printed more than the report: $report_diff"
grep -q '^Summary: 13 assets, 9 translated, 4 failed' "$out/run.stdout" || fail "no summary: $(cat "$out/run.stdout")"
! ls "$root/src/build/bin" | grep -E 'Test$|^sorn-bench$' || fail "run.sh built tests or benchmarks"
echo "fresh machine: run.sh printed the report alone in $((SECONDS - start)) s, installing $(wc -l <<<"$installed") packages, none of the suite's"

start=$SECONDS
status=0
in_machine scripts/test.sh >"$out/test.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "test.sh exited $status: $(tail -60 "$out/test.log")"
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$out/test.log" || fail "test.sh ran no test: $(tail -20 "$out/test.log")"
echo "fresh machine: test.sh installed what the suite needs and passed it in $((SECONDS - start)) s"
