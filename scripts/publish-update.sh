#!/usr/bin/env bash
# Lays out the download server's folder for a release, from an install folder that the build laid
# out (build/dist, or a copy of it):
#   bash scripts/publish-update.sh <install folder> <version> <private key PEM> <server folder>
# The version must be the one the install folder's programs carry, as the build wrote it into the
# folder's "Movarin.manifest" (configure with -DMOVARIN_VERSION=<version>): clients offer the update
# while the server's version differs from their own, so any other version would be offered again
# after every update. The key is an Ed25519 private key as "openssl genpkey -algorithm ed25519"
# writes it; its public half must be the PublicKey that the programs read from the install folder's
# Movarin.conf, which ships with the update (the first of its [General] section, else one above
# every section, else the built-in key); the folder's "movarin-config", the programs' own reader
# (built with them, not shipped), reads it for the script.
# The archives hold exactly the files that the manifest lists, with their folders: nothing that the
# programs or a user made in the install folder (videos, worker notes, encoder copies, the key
# store) and no encoder link (they lead to this machine's ffmpeg; every installation makes its own).
# Writes into the server folder, each file with "<file>.sig" (64-byte raw Ed25519 signature):
#   Movarin.rar        the shipped files (a zip archive), plus "WinRar.exe.sig" beside
#                      "WinRar.exe" so that the updater can check its installer
#   Movarin_Setup.rar  the same files, to install the system from nothing
#   wrar411sc.rar      the unpacker program "WinRar.exe", which installs itself when run
#   Sevrant.rar        the worker program "Sevrant.exe"
#   Movarin.txt        the version line ending in CR LF, written last, so that clients that see the
#                      new version find its files in place
# Nothing is written into the server folder when a check fails. Exit status 0 on success, 1 on
# failure, 2 on a bad command line.
set -euo pipefail

fail() {
    echo "publish-update: $*" >&2
    exit 1
}

if [ $# -ne 4 ]; then
    echo "usage: bash scripts/publish-update.sh <install folder> <version> <private key PEM> <server folder>" >&2
    exit 2
fi
install=$1
version=$2
key=$3
server=$4

[ -d "$install" ] || fail "no install folder $install"
[[ "$version" =~ ^[[:graph:]]+$ ]] || fail "the version must be one word without blanks: '$version'"
key_text=$(openssl pkey -in "$key" -noout -text 2>/dev/null) || key_text=
[[ $key_text == "ED25519 Private-Key"* ]] || fail "$key is not an Ed25519 private key in PEM form"
command -v bsdtar >/dev/null || fail "bsdtar is missing (Debian package libarchive-tools)"

public_key=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)
# The configuration as the programs read it (sections, order, letter case, built-in values), by
# their own reader, which the build lays out beside them.
reader=$install/movarin-config
[ -x "$reader" ] || fail "$install has no movarin-config: publish the install folder that the build laid out (build/dist)"
config=$("$reader" "$install") || fail "$reader cannot read the configuration of $install"
configured=$(sed -n 's/^PublicKey=//p' <<<"$config")
[ "$configured" = "$public_key" ] \
    || fail "the programs read the PublicKey $configured from $install/Movarin.conf, which is not the public half of $key ($public_key); clients could not check the next update"

manifest=$install/Movarin.manifest
[ -f "$manifest" ] || fail "$install has no Movarin.manifest: publish the install folder that the build laid out (build/dist)"
built_version=$(sed -n 's/^version \(.*\)$/\1/p' "$manifest" | head -n 1)
[ "$version" = "$built_version" ] \
    || fail "the programs of $install carry version '$built_version', not '$version': configure the build with -DMOVARIN_VERSION=$version, build, and publish its install folder"
# The main program compares this version with the server's; it reads it from the mark that the
# build compiled into it, so a program file from another build is caught here too.
[ -f "$install/Movarin.exe" ] || fail "$install has no program Movarin.exe"
carried=$(tr '\0' '\n' <"$install/Movarin.exe" | sed -n 's/^Movarin version //p' | head -n 1)
[ "$carried" = "$built_version" ] \
    || fail "Movarin.exe of $install carries version '$carried', its manifest '$built_version': publish the install folder exactly as one build laid it out"
mapfile -t shipped < <(sed -n 's/^file \(.*\)$/\1/p' "$manifest")
[ ${#shipped[@]} -gt 0 ] || fail "$manifest lists no files"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
tree=$staging/tree
for name in "${shipped[@]}"; do
    [[ -n $name && $name != /* && /$name/ != */../* && /$name/ != */./* ]] \
        || fail "$manifest lists '$name', which is not a name inside the folder"
    [ -f "$install/$name" ] && [ ! -L "$install/$name" ] || fail "$install has no file $name, which its manifest lists"
    mkdir -p -- "$(dirname -- "$tree/$name")"
    cp -p -- "$install/$name" "$tree/$name"
done
for program in WinRar.exe Sevrant.exe; do
    [ -f "$tree/$program" ] || fail "the manifest of $install does not list the program $program"
done

openssl pkeyutl -sign -rawin -inkey "$key" -in "$tree/WinRar.exe" -out "$tree/WinRar.exe.sig"
(cd "$tree" && find . -mindepth 1 -maxdepth 1 -printf '%P\0' | bsdtar --null -T - --format zip -cf "$staging/Movarin.rar")
cp "$staging/Movarin.rar" "$staging/Movarin_Setup.rar"
cp "$tree/WinRar.exe" "$staging/wrar411sc.rar"
cp "$tree/Sevrant.exe" "$staging/Sevrant.rar"
printf '%s\r\n' "$version" >"$staging/Movarin.txt"

published=(Movarin.rar Movarin_Setup.rar wrar411sc.rar Sevrant.rar)
# Every signature is made and checked before the server folder is touched.
for name in "${published[@]}"; do
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$staging/$name" -out "$staging/$name.sig"
    [ "$(stat -c %s "$staging/$name.sig")" -eq 64 ] || fail "the signature of $name is not 64 bytes"
done

mkdir -p "$server"
# Each file is renamed into place whole; the version file comes last.
for name in "${published[@]}"; do
    for file in "$name" "$name.sig"; do
        cp "$staging/$file" "$server/.$file.new"
        mv -f "$server/.$file.new" "$server/$file"
    done
done
cp "$staging/Movarin.txt" "$server/.Movarin.txt.new"
mv -f "$server/.Movarin.txt.new" "$server/Movarin.txt"
echo "publish-update: version $version laid out in $server"
