#!/bin/bash
# Downloads one Debian source package into a folder, checked against its .dsc:
#   fetch-debian-source.sh PACKAGE VERSION DIR
# DIR/src receives the .dsc and its archives. The package is fetched through a
# private source list and private lists and cache folders in DIR/apt, so the
# machine's apt state is left as it is. Its deb-src entries are derived from
# the machine's own deb entries.
set -euo pipefail

package=$1
version=$2
dir=$(mkdir -p "$3" && cd "$3" && pwd)
apt=$dir/apt
rm -rf "$apt" "$dir/src"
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
# An unreachable third-party entry must not stop the download; a missing
# source package does, just below.
apt-get "${apt_private[@]}" -q update || true
(cd "$dir/src" && apt-get "${apt_private[@]}" -q source --download-only "$package=$version")
