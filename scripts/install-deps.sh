#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fonts need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
  qt6-qpa-plugins libgl1-mesa-dev
  qt6-translations-l10n
  libxlsxwriter-dev zlib1g-dev libssl-dev
  fonts-wqy-microhei
  unicode-data bzip2
  poppler-utils unzip
  python3 python3-xlrd python3-openpyxl
  sqlite3 libsqlite3-dev
  libbenchmark-dev
  qt6-charts-dev
  libfreexl-dev python3-xlwt
  postgresql-15 libqt6sql6-psql
  zint zbar-tools dmtx-utils
  file lintian
)

# make fuzz: clang with libFuzzer and the sanitizer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
