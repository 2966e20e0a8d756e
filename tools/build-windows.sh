#!/usr/bin/env bash
# Installs what is missing and cross-builds the launcher for Windows with mingw-w64, warnings as
# errors, statically linked (CMakePresets.json names both builds).
#
#   bash tools/build-windows.sh
#       the test build (preset windows-test): build/windows/bin/Quillbeck.exe with debug
#       information and the test programs, for the tests' server 127.0.0.1:2121. The tests run
#       under Wine:
#       bash tools/wine-run.sh --session ctest --test-dir build/windows
#
#   bash tools/build-windows.sh --release [--server ADDRESS] [--port N] [--user NAME]
#                               [--password WORD] [--build-dir DIR]
#       the program to ship (preset windows-release): build/windows-release/bin/Quillbeck.exe,
#       stripped, no tests, for the update server given. A value not given keeps the one the
#       build folder was last configured with (at first the defaults in CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: bash tools/build-windows.sh [--release [--server ADDRESS] [--port N]" \
        "[--user NAME] [--password WORD] [--build-dir DIR]]" >&2
    exit 64
}

release=false
build_dir=
server_values=()
while [ $# -gt 0 ]; do
    case "$1" in
        --release) release=true; shift ;;
        --server | --port | --user | --password | --build-dir)
            [ $# -ge 2 ] || usage
            # The values become C string literals in a CMake list of definitions: a quote, a
            # backslash or a semicolon would not survive as given.
            if [[ "$2" == *[\"\\\;]* ]]; then
                echo "build-windows.sh: $1 cannot hold a quote, a backslash or a semicolon" >&2
                exit 64
            fi
            case "$1" in
                --server) server_values+=("-DQUILLBECK_UPDATE_SERVER=$2") ;;
                --port)
                    if ! [[ "$2" =~ ^[0-9]{1,5}$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
                        echo "build-windows.sh: --port needs a port number, not '$2'" >&2
                        exit 64
                    fi
                    server_values+=("-DQUILLBECK_UPDATE_PORT=$2") ;;
                --user) server_values+=("-DQUILLBECK_UPDATE_USER=$2") ;;
                --password) server_values+=("-DQUILLBECK_UPDATE_PASSWORD=$2") ;;
                --build-dir) build_dir=$2 ;;
            esac
            shift 2 ;;
        *) usage ;;
    esac
done
if ! $release && { [ ${#server_values[@]} -gt 0 ] || [ -n "$build_dir" ]; }; then
    echo "build-windows.sh: the test build's server is the tests'; --server, --port, --user," \
        "--password and --build-dir go with --release" >&2
    exit 64
fi

bash tools/install-deps.sh
jobs=${QUILLBECK_JOBS:-$(nproc)}

if ! $release; then
    cmake --preset windows-test
    cmake --build build/windows -j "$jobs"
    exit 0
fi

build_dir=${build_dir:-build/windows-release}
cmake --preset windows-release -B "$build_dir" "${server_values[@]}"
cmake --build "$build_dir" -j "$jobs" --target Quillbeck

# What was built for which server, as the build recorded it (the password is not shown).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
exe="$build_dir/bin/Quillbeck.exe"
echo "$exe: $(stat -c %s "$exe") bytes, for ftp://$(cached QUILLBECK_UPDATE_USER)@$(cached \
    QUILLBECK_UPDATE_SERVER):$(cached QUILLBECK_UPDATE_PORT)"
