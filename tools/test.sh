#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite, then
# builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs it once more.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc)

# The tests and all they start keep their files in a home of their own, never in the user's
# (some libraries pass over HOME for the password database's, but take XDG_CACHE_HOME).
scratch_home=$(mktemp -d "${TMPDIR:-/tmp}/quillbeck-test-home.XXXXXX")
trap 'rm -rf "$scratch_home"' EXIT
export HOME="$scratch_home" XDG_CACHE_HOME="$scratch_home/.cache" \
    XDG_CONFIG_HOME="$scratch_home/.config" XDG_DATA_HOME="$scratch_home/.local/share" \
    XDG_STATE_HOME="$scratch_home/.local/state"

# The tests run their own update server on loopback; the test builds (CMakePresets.json:
# linux-test, linux-asan, windows-test) point the launcher at it, 127.0.0.1:2121.
update_port=2121

cmake --preset linux-test
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure

# The private-profile reader and the version-number routines, fuzzed for a bounded time.
bash tests/fuzz/run.sh

cmake --preset linux-asan
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan -j "$jobs" --output-on-failure -L 'unit|integration'
# The toolkit keeps caches alive until the process ends; leaks are checked above, not here.
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan -j "$jobs" --output-on-failure -L window

# The Windows program: cross-built with mingw-w64 (warnings as errors, the same update-server
# port), its tests run under Wine in one fresh prefix made for this run and removed after it.
bash tools/build-windows.sh
bash tools/wine-run.sh --session ctest --test-dir build/windows -j "$jobs" --output-on-failure

# The program to ship, built by its own command for a server and account of the check's own (in
# a folder of its own, so that a release a developer built is left alone), then read back:
# stripped, small, system DLLs only, and a start under Wine logs in to that server as that account.
check_server=127.0.0.2 check_user="release check" check_password="Ch3ck @ release!"
bash tools/build-windows.sh --release --build-dir build/windows-release-check \
    --server "$check_server" --port "$update_port" --user "$check_user" --password "$check_password"
QUILLBECK_EXE=build/windows-release-check/bin/Quillbeck.exe \
    QUILLBECK_EXPECT_SERVER="$check_server" QUILLBECK_EXPECT_PORT="$update_port" \
    QUILLBECK_EXPECT_USER="$check_user" QUILLBECK_EXPECT_PASSWORD="$check_password" \
    PYTHONDONTWRITEBYTECODE=1 \
    bash tools/wine-run.sh --session /usr/bin/python3 tests/resources/test_release_exe.py
