#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
# libcurl comes in its GnuTLS flavour: libmediainfo-dev depends on it and conflicts with the OpenSSL one.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libqt6opengl6-dev libgl-dev
    ffmpeg libmediainfo-dev libcurl4-gnutls-dev libssl-dev libarchive-dev libarchive-tools libjpeg-dev
    libx11-dev libxtst-dev libxres-dev openbox
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-wqy-microhei python3 openssl mount locales libc-l10n
)
# The C library's texts in Chinese, for the tests of reasons in the user's language.
CHINESE_LOCALE=zh_CN.UTF-8

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
has_chinese_locale() {
    locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'
}
if [ ${#missing[@]} -eq 0 ] && has_chinese_locale; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if ! has_chinese_locale; then
    # Listed in locale.gen too, so that a later locale-gen keeps it.
    $SUDO sed -i "s/^# *\($CHINESE_LOCALE UTF-8\)$/\1/" /etc/locale.gen
    $SUDO localedef -i zh_CN -c -f UTF-8 -A /usr/share/locale/locale.alias "$CHINESE_LOCALE"
fi
