# Shell functions the scripts share; sourced (". scripts/common.sh"), never run.

# The configure argument that makes every warning an error when CI asks for it
# (SORN_WARNINGS_AS_ERRORS=ON in the environment); empty otherwise.
sorn_warnings=(${SORN_WARNINGS_AS_ERRORS:+-DSORN_WARNINGS_AS_ERRORS="$SORN_WARNINGS_AS_ERRORS"})

# What the MSVC-ABI build installs (scripts/deps.sh): clang and lld 16,
# libc++'s headers, Wine's runtime and headers, and what fetches and unpacks
# Debian's source packages.
sorn_msvc_packages=(clang-16 lld-16 llvm-16 libc++-16-dev libwine-dev wine wine64 dpkg-dev xz-utils)

# sorn_forward_warnings BUILD: the same setting for a build folder configured before.
sorn_forward_warnings() {
    [ ${#sorn_warnings[@]} -eq 0 ] || cmake "$1" "${sorn_warnings[@]}" >/dev/null
}

# sorn_step LABEL NAME COMMAND...: runs the command and says how long it took.
sorn_step() {
    local label=$1 name=$2 start=$SECONDS
    shift 2
    "$@"
    echo "$label: $name took $((SECONDS - start)) s"
}

# sorn_fail LABEL MESSAGE...: says why on standard error and ends the script.
sorn_fail() {
    local label=$1
    shift
    echo "$label: FAILED: $*" >&2
    exit 1
}

# sorn_wine_prefix BUILD: the Wine prefix inside the build folder, its server
# stopped however the script ends.
sorn_wine_prefix() {
    export WINEPREFIX=$PWD/$1/wineprefix
    trap 'wineserver -k 2>/dev/null || true' EXIT
}

# sorn_install_windows_package LABEL BUILD PACKAGE: installs Runtime,
# Development and Standins component by component into PACKAGE/prefix, and
# Runtime alone into PACKAGE/runtime, which must hold the DLL, the libxml2 it
# links and its licence, nothing else.
sorn_install_windows_package() {
    local label=$1 build=$2 package=$3 component runtime
    rm -rf "$package"
    for component in Runtime Development Standins; do
        cmake --install "$build" --prefix "$package/prefix" --component "$component" >/dev/null
    done
    cmake --install "$build" --prefix "$package/runtime" --component Runtime >/dev/null
    runtime=$(cd "$package/runtime" && find . -type f | sort | tr '\n' ' ')
    [ "$runtime" = "./bin/KelSorn-2_7.dll ./bin/libxml2.dll ./share/doc/KelSorn/LICENSE " ] ||
        sorn_fail "$label" "Runtime holds $runtime"
    echo "$label: package $(du -sh "$package/prefix" | cut -f1) installed"
}
