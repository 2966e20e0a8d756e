#!/usr/bin/env bash
# Unpacks Debian's ProFTPD into build/daemons/proftpd-core for the tests that run a real FTP
# daemon, without installing it: the package conflicts with every other FTP server package, and
# its installation starts a system daemon on port 21. The libraries it links against are
# installed by tools/install-deps.sh. Does nothing when an unpacked daemon already runs.
set -euo pipefail
cd "$(dirname "$0")/.."

target=build/daemons/proftpd-core
if "$target/usr/sbin/proftpd" -v >/dev/null 2>&1; then
    exit 0
fi

download=$(mktemp -d "${TMPDIR:-/tmp}/quillbeck-proftpd.XXXXXX")
trap 'rm -rf "$download"' EXIT
# apt cannot hand a download in a private folder to its own unprivileged user; it says so and
# downloads without it.
if ! (cd "$download" && apt-get download proftpd-core); then
    # A machine whose packages were all installed may have no package lists.
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update
    (cd "$download" && apt-get download proftpd-core)
fi
rm -rf "$target"
mkdir -p "$target"
dpkg-deb -x "$download"/proftpd-core_*.deb "$target"
"$target/usr/sbin/proftpd" -v
