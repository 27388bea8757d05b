#!/bin/bash
# Cross-builds libxml2 for 64-bit Windows from Debian's source package of the
# libxml2 version installed on this machine:
#   build-libxml2-windows.sh DIR [msvc]
# with mingw-w64, or with msvc in the MSVC ABI build's toolchain (so that it
# shares that build's C runtime, ucrtbase.dll). DIR/prefix receives the DLL,
# its import library, headers and CMake files.
# A finished build of the same version is kept and not redone. The source
# package is fetched by fetch-debian-source.sh, leaving the machine's apt
# state as it is.
set -euo pipefail

dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=(-DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake")
if [[ ${2:-} == msvc ]]; then
    toolchain=(-C "$here/msvc/libxml2-checks.cmake" -DCMAKE_TOOLCHAIN_FILE="$here/msvc/x86_64-windows-msvc.cmake"
        -DSORN_MSVC_C_ONLY=ON)
fi
package=$(dpkg-query -W -f='${source:Package}' libxml2)
version=$(dpkg-query -W -f='${source:Version}' libxml2)
prefix=$dir/prefix
stamp=$prefix/.source-version

if [[ -f $stamp && $(<"$stamp") == "$version${2:+ $2}" ]]; then
    exit 0
fi

rm -rf "$dir/build" "$prefix"
"$here/fetch-debian-source.sh" "$package" "$version" "$dir"
dsc=$(ls "$dir/src"/*.dsc)
dpkg-source -x "$dsc" "$dir/src/$package"

# Native Win32 threads (no pthread.h), so the DLL needs no winpthread; no
# network, compression, encoding converters, bindings, programs or tests.
cmake -S "$dir/src/$package" -B "$dir/build" -G Ninja \
    "${toolchain[@]}" \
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
echo "$version${2:+ $2}" >"$stamp"
