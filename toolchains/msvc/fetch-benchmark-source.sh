#!/bin/bash
# Unpacks Debian's source package of the Google Benchmark installed on this
# machine (libbenchmark-dev), Debian's patches applied, for the MSVC-ABI build
# to compile with its own toolchain:
#   fetch-benchmark-source.sh DIR
# DIR/benchmark receives the tree. An unpacked tree of the same version is
# kept and not redone.
set -euo pipefail

dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package=$(dpkg-query -W -f='${source:Package}' libbenchmark-dev)
version=$(dpkg-query -W -f='${source:Version}' libbenchmark-dev)
stamp=$dir/benchmark/.source-version

if [[ -f $stamp && $(<"$stamp") == "$version" ]]; then
    exit 0
fi

rm -rf "$dir/benchmark"
"$here/../fetch-debian-source.sh" "$package" "$version" "$dir"
dpkg-source -x "$(ls "$dir"/src/*.dsc)" "$dir/benchmark" >/dev/null
rm -rf "$dir/src" "$dir/apt"
echo "$version" >"$stamp"
