#!/usr/bin/env bash
# Installs what the project needs and is missing: Debian packages, then the npm packages of
# the client, the local cloud and the cloud functions. Safe to run again.
#   scripts/setup.sh [--bench]   --bench: also what the benchmark compares with (Debian's xterm,
#                                whose paste it drives with xclip and xdotool, and util-linux script
#                                for a shell flood beside the page)
# The journeys also run under Wayland, in a headless sway (e2e/headless-sway.sh), which refuses to
# run as root: as root this also makes the unprivileged system user it runs as.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  g++ cmake make pkg-config git ca-certificates openssl
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtest-dev libgmock-dev clang libclang-rt-dev
  xvfb xauth xdotool xclip x11-utils imagemagick chromium dbus-daemon python3-dbusmock
  dpkg-dev file desktop-file-utils appstream
  at-spi2-core gir1.2-atspi-2.0 python3-gi dbus dbus-x11
  sway wl-clipboard grim gir1.2-gtk-3.0
  fonts-inter
  nodejs npm
  g++-mingw-w64-x86-64-posix googletest wine64
)
[ "${1:-}" = --bench ] && DEBIAN_PACKAGES+=(xterm xclip xdotool bsdutils)

missing=()
for package in "${DEBIAN_PACKAGES[@]}"; do
  # node may come from elsewhere than Debian (a newer release); keep it when present.
  if [[ "$package" == nodejs || "$package" == npm ]] && command -v "${package/nodejs/node}" >/dev/null 2>&1; then
    continue
  fi
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The user the journeys' headless compositor runs as when they run as root (e2e/headless-sway.sh).
if [ "$(id -u)" -eq 0 ] && ! id -u qlm-compositor >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin qlm-compositor
fi

node_version=$(node -p 'process.versions.node')
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js $node_version is too old: the client's build needs Node.js 20.19 or newer." >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
install_npm() {
  local dir=$1
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing npm packages in ${dir}"
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
}
install_npm .
[ -f cloud/functions/package.json ] && install_npm cloud/functions
exit 0
