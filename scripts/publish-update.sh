#!/usr/bin/env bash
# Lays out the download server's folder for an update, from an install folder such as build/dist:
#   bash scripts/publish-update.sh <install folder> <version> <private key PEM> <server folder>
# The key is an Ed25519 private key as "openssl genpkey -algorithm ed25519" writes it; its public
# half must be the PublicKey of the install folder's Movarin.conf, which ships with the update.
# Writes into the server folder, each file with "<file>.sig" (64-byte raw Ed25519 signature):
#   Movarin.rar    the install folder's files with their folders (a zip archive), plus
#                  "WinRar.exe.sig" beside "WinRar.exe" so that the updater can check its installer
#   wrar411sc.rar  the unpacker program "WinRar.exe", which installs itself when run
#   Sevrant.rar    the worker program "Sevrant.exe"
#   Movarin.txt    the version line ending in CR LF, written last, so that clients that see the
#                  new version find its files in place
# Left out of the archive: what the programs write into the install folder while they run
# (the key store, downloads, run files), hidden files, and links that lead out of the folder
# (the encoder links to the system's ffmpeg: every installation makes its own, and our unpacker
# refuses links leading out). Exit status 0 on success, 1 on failure, 2 on a bad command line.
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
for program in WinRar.exe Sevrant.exe; do
    [ -f "$install/$program" ] && [ ! -L "$install/$program" ] || fail "$install has no program $program"
done
[[ "$version" =~ ^[[:graph:]]+$ ]] || fail "the version must be one word without blanks: '$version'"
key_text=$(openssl pkey -in "$key" -noout -text 2>/dev/null) || key_text=
[[ $key_text == "ED25519 Private-Key"* ]] || fail "$key is not an Ed25519 private key in PEM form"
command -v bsdtar >/dev/null || fail "bsdtar is missing (Debian package libarchive-tools)"

public_key=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)
if [ -f "$install/Movarin.conf" ]; then
    configured=$(sed -n 's/^[[:space:]]*PublicKey[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/\1/p' "$install/Movarin.conf" | tr -d '\r' | tail -n 1)
    [ "$configured" = "$public_key" ] \
        || fail "the PublicKey of $install/Movarin.conf ($configured) is not the public half of $key ($public_key); clients could not check the next update"
fi

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
tree=$staging/tree
cp -a "$install" "$tree"

# Files the programs make in the install folder when it is also their data folder.
# The encoder copies of the workers are "Quorvel<worker number>.exe", 1 to 10; trace files lie in
# the updater's working folder; an interrupted download leaves "<file>.part-<8 hex digits>".
runtime_files=(keystore.ini Movarin.txt Movarin.rar WinRAR.exe BlackCanvas.jpg Tmp.jpg Tmp2.jpg
    Audo.mp3 Audio.mp3 Abrt.txt DEBUG.txt controls.txt Quorvel{1..10}.exe)
for name in "${runtime_files[@]}"; do
    rm -f -- "$tree/$name"
done
find "$tree" -maxdepth 1 -type f -name '*.part-????????' -delete
find "$tree" -mindepth 1 -name '.*' -prune -exec rm -rf -- {} +
find "$tree" \( -type p -o -type s -o -type b -o -type c \) -delete

# The unpacker's rule: a relative target with ".." only in front and no higher than the link's
# own folder.
link_stays_inside() {
    local depth=$1 target=$2 ups=0 named=0 part
    [ -n "$target" ] && [ "${target:0:1}" != / ] || return 1
    IFS=/ read -r -a parts <<<"$target"
    for part in "${parts[@]}"; do
        case $part in
        '' | .) ;;
        ..)
            [ $named -eq 0 ] || return 1
            ups=$((ups + 1))
            [ $ups -le "$depth" ] || return 1
            ;;
        *) named=1 ;;
        esac
    done
}
while IFS= read -r -d '' link; do
    relative=${link#"$tree"/}
    slashes=${relative//[!\/]/}
    if ! link_stays_inside "${#slashes}" "$(readlink "$link")"; then
        echo "publish-update: left out $relative, a link leading out of the folder" >&2
        rm -f -- "$link"
    fi
done < <(find "$tree" -type l -print0)

openssl pkeyutl -sign -rawin -inkey "$key" -in "$tree/WinRar.exe" -out "$tree/WinRar.exe.sig"
(cd "$tree" && find . -mindepth 1 -maxdepth 1 -printf '%P\0' | bsdtar --null -T - --format zip -cf "$staging/Movarin.rar")
cp "$tree/WinRar.exe" "$staging/wrar411sc.rar"
cp "$tree/Sevrant.exe" "$staging/Sevrant.rar"
printf '%s\r\n' "$version" >"$staging/Movarin.txt"

mkdir -p "$server"
# Each file is renamed into place whole; the version file comes last.
for name in Movarin.rar wrar411sc.rar Sevrant.rar; do
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$staging/$name" -out "$staging/$name.sig"
    [ "$(stat -c %s "$staging/$name.sig")" -eq 64 ] || fail "the signature of $name is not 64 bytes"
    for file in "$name" "$name.sig"; do
        cp "$staging/$file" "$server/.$file.new"
        mv -f "$server/.$file.new" "$server/$file"
    done
done
cp "$staging/Movarin.txt" "$server/.Movarin.txt.new"
mv -f "$server/.Movarin.txt.new" "$server/Movarin.txt"
echo "publish-update: version $version laid out in $server"
