#!/bin/bash
# Cross-builds libxml2 for 64-bit Windows from Debian's source package of the
# libxml2 version installed on this machine:
#   build-libxml2-windows.sh DIR
# DIR/prefix receives the DLL, its import library, headers and CMake files.
# A finished build of the same version is kept and not redone.
#
# The source package is fetched through a private source list and private
# lists and cache folders below DIR, so the machine's apt state is left as it
# is. Its deb-src entries are derived from the machine's own deb entries.
set -euo pipefail

dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package=$(dpkg-query -W -f='${source:Package}' libxml2)
version=$(dpkg-query -W -f='${source:Version}' libxml2)
prefix=$dir/prefix
stamp=$prefix/.source-version

if [[ -f $stamp && $(<"$stamp") == "$version" ]]; then
    exit 0
fi

apt=$dir/apt
rm -rf "$apt" "$dir/src" "$dir/build" "$prefix"
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/src"

# Every enabled deb entry of the machine, turned into a deb-src entry.
eval "$(apt-config shell machine_list Dir::Etc::sourcelist/f machine_parts Dir::Etc::sourceparts/d)"
one_line=()
[[ -f $machine_list ]] && one_line+=("$machine_list")
deb822=()
if [[ -d $machine_parts ]]; then
    for file in "$machine_parts"/*.list; do [[ -f $file ]] && one_line+=("$file"); done
    for file in "$machine_parts"/*.sources; do [[ -f $file ]] && deb822+=("$file"); done
fi
if ((${#one_line[@]})); then
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "${one_line[@]}" >"$apt/sources.list"
else
    : >"$apt/sources.list"
fi
for file in "${deb822[@]}"; do
    # One paragraph per entry; only its Types field changes, comments go.
    awk 'BEGIN { RS = ""; ORS = "\n\n"; FS = "\n" }
         {
             out = ""; binary = 0; disabled = 0
             for (i = 1; i <= NF; i++) {
                 line = $i
                 if (line ~ /^#/) continue
                 if (tolower(line) ~ /^types:/) {
                     binary = (line ~ /[[:space:]]deb([[:space:]]|$)/)
                     line = "Types: deb-src"
                 }
                 if (tolower(line) ~ /^enabled:[[:space:]]*no/) disabled = 1
                 out = out line "\n"
             }
             if (binary && !disabled) printf "%s", out ORS
         }' "$file" >"$apt/sources.list.d/$(basename "$file")"
done

apt_private=(
    -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
)
# An unreachable third-party entry must not stop the build; a missing source
# package does, just below.
apt-get "${apt_private[@]}" -q update || true
(cd "$dir/src" && apt-get "${apt_private[@]}" -q source --download-only "$package=$version")
dsc=$(ls "$dir/src"/*.dsc)
dpkg-source -x "$dsc" "$dir/src/$package"

# Native Win32 threads (no pthread.h), so the DLL needs no winpthread; no
# network, compression, encoding converters, bindings, programs or tests.
cmake -S "$dir/src/$package" -B "$dir/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=ON \
    -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF \
    -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF \
    -DHAVE_PTHREAD_H=OFF
cmake --build "$dir/build"
cmake --install "$dir/build"
echo "$version" >"$stamp"
