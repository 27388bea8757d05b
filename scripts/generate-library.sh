#!/usr/bin/env bash
# Writes a generated asset library for trying sorn-host at scale: COUNT
# descriptions (default 100000) cycling through every kind and key the sample
# module supports, with the sample's bindings documents and texture assets,
# and one description in 10007 with a fault, so keeping going is part of the run.
# Usage: scripts/generate-library.sh <folder> [count]
# Then, e.g.: /usr/bin/time -v build/bin/sorn-host --json -j 0 <folder> > /dev/null
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:?usage: scripts/generate-library.sh <folder> [count]}"
count="${2:-100000}"
[ -e "$folder" ] && { echo "$folder exists; give a new folder" >&2; exit 2; }
mkdir -p "$folder"
cp -r samples/assets/bindings samples/assets/textures "$folder/"
awk -v folder="$folder" -v count="$count" 'BEGIN {
  for (i = 0; i < count; ++i) {
    file = sprintf("%s/asset%06d.asset", folder, i)
    kind = i % 9
    if (i % 10007 == 10006) {
      print "kind: scene\nname: Broken " i "\ncolour: red" > file
    } else if (kind == 0) {
      print "kind: material\nname: Brick " i "\nimplementation: ImplementationKel = bindings/basic.xml\ntexture: textures/brick_color.asset\ntexture: textures/brick_relief.asset" > file
    } else if (kind == 1) {
      print "kind: material\nname: Steel " i "\nimplementation: ImplementationKel = bindings/metal.xml\ntexture: textures/steel_grain.asset" > file
    } else if (kind == 2) {
      print "kind: material\nname: Glass " i "\nimplementation: ImplementationGL = bindings/glass_gl.xml\nimplementation: ImplementationKel = bindings/glass.xml" > file
    } else if (kind == 3) {
      print "kind: environment\nname: Sky " i "\ntype: Sky / Day\nkeyword: elevation = " (i % 90) > file
    } else if (kind == 4) {
      print "kind: environment\nname: Image " i "\ntype: Image / Studio\nkeyword: radius = " (1 + i % 50) > file
    } else if (kind == 5) {
      print "kind: light\nname: Spot " i "\ntype: Spot\nkeyword: intensity = " (100 + i % 900) "\nkeyword: range = 6" > file
    } else if (kind == 6) {
      print "kind: light\nname: Area " i "\ntype: Area\nkeyword: intensity = 300" > file
    } else if (kind == 7) {
      print "kind: scene\nname: Fog " i "\nkeyword: Fog\nkeyword: distance = " (10 + i % 100) > file
    } else {
      print "kind: scene\nname: Bloom " i "\nkeyword: Bloom\nkeyword: threshold = 0.8" > file
    }
    close(file)
  }
}'
echo "$count descriptions in $folder"
