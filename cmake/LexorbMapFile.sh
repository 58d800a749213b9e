#!/bin/sh
# Writes the linker map the crash reporter reads to name code addresses, from a linked
# program's symbol table: LexorbMapFile.sh <program> <map file>.
#
# A crash report gives a code address as "<module>:<offset>": module 1 is the program and
# the offset counts from where its first loaded segment starts. So each function becomes
# a "Publics by Value" line with segment 0001 and that offset:
#   " 0001:0000abcd       <mangled name> 0000abcd f   <program>"
# (the name starts in column 21 and a blank ends it; the reporter demangles it).
set -eu
program=$1
map=$2
name=$(basename "$program")

# The first loaded segment's address, page-aligned as the system maps it (0 for a
# position-independent program).
first=$(readelf -lW "$program" | awk '$1 == "LOAD" { print $3; exit }')
[ -n "$first" ] || { echo "LexorbMapFile.sh: $program has no loaded segment" >&2; exit 1; }
base=$(( first & ~4095 ))

tmp="$map.tmp"
{
  printf ' %s\r\n\r\n  Address         Publics by Value              Rva+Base       Lib:Object\r\n\r\n' "$name"
  # Code symbols only, in address order; offsets beyond 32 bits cannot be written.
  nm --defined-only -n -t d "$program" | awk -v base="$base" -v object="$name" '
    NF == 3 && ($2 == "T" || $2 == "t" || $2 == "W" || $2 == "w") {
      offset = $1 - base
      if (offset >= 0 && offset < 4294967296)
        printf " 0001:%08X       %s %08X f   %s\r\n", offset, $3, offset, object
    }'
} > "$tmp"
mv -f "$tmp" "$map"
