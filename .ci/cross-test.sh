#!/usr/bin/env bash
# Builds kestrune for another machine with Debian's cross compiler and runs the whole test suite
# under qemu-user-static, with warnings as errors: the unit tests, the reader tests on real files,
# the command-line cases (the file beyond 4 GiB among them), the JSON cases, the completions and the
# progress line, the tool under the emulator and their checkers (ajv, jq, the shells) native.
#   .ci/cross-test.sh s390x-linux-gnu|i686-linux-gnu|aarch64-linux-gnu
# Needs g++-<triple>, qemu-user-static, and libgtest-dev, libvorbis-dev and libopusfile-dev for the target's
# architecture (s390x, i386, arm64), from `dpkg --add-architecture` and apt-get; .ci/run installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
triple=${1:?usage: .ci/cross-test.sh s390x-linux-gnu|i686-linux-gnu|aarch64-linux-gnu}
toolchain=cmake/$triple.cmake
[ -f "$toolchain" ] || { echo "no toolchain file $toolchain"; exit 2; }
build=build-$triple

CXXFLAGS="${CXXFLAGS:-} -Werror" cmake -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
# Nothing may be left out: a missing target GoogleTest or libvorbisfile would pass quietly.
listed=$(ctest --test-dir "$build" -N)
grep -q 'PatchLastPage' <<<"$listed" || { echo "the unit tests were not built"; exit 1; }
grep -q 'RealFiles' <<<"$listed" || { echo "the reader tests were not built"; exit 1; }
grep -q 'OpusFiles' <<<"$listed" || { echo "the Opus reader tests were not built"; exit 1; }
for test in json.cases completions.shells cli.progress_on_a_terminal SystemFailure; do
    grep -q "$test" <<<"$listed" || { echo "$test is not defined in the cross build"; exit 1; }
done
ctest --test-dir "$build" --output-on-failure -j2
