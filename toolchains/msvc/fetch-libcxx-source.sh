#!/bin/bash
# Extracts the sources of libc++'s compiled library from Debian's source
# package of the libc++ headers installed on this machine:
#   fetch-libcxx-source.sh DIR
# DIR/libcxx/src receives them (no Debian patch touches them). An extraction of
# the same version is kept and not redone.
set -euo pipefail

dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
headers=libc++-16-dev
package=$(dpkg-query -W -f='${source:Package}' $headers)
version=$(dpkg-query -W -f='${source:Version}' $headers)
stamp=$dir/libcxx/.source-version

if [[ -f $stamp && $(<"$stamp") == "$version" ]]; then
    exit 0
fi

rm -rf "$dir/libcxx"
"$here/../fetch-debian-source.sh" "$package" "$version" "$dir"
mkdir -p "$dir/libcxx"
# A matching folder comes with everything below it.
tar -xJf "$dir"/src/*.orig.tar.xz -C "$dir/libcxx" --strip-components=2 --wildcards --no-wildcards-match-slash \
    '*/libcxx/src/*'
# The rest of the tree (a whole toolchain) is not needed again.
rm -rf "$dir/src" "$dir/apt"
echo "$version" >"$stamp"
