#!/usr/bin/env bash
# packaging/release.sh refuses, with status 1 and one line on standard error, and makes no file,
# in a throwaway clone of this commit: (1) when CHANGELOG.md lists a change under Unreleased, and
# (2) when project()'s version has no dated section in CHANGELOG.md.
#   .ci/release_refusals.sh
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/kestrune"
cd "$work/kestrune"
git config user.name CI
git config user.email ci@invalid

# refused WHAT EXPECTED: release.sh must refuse the commit as it now stands, saying EXPECTED.
refused() {
    local status=0
    packaging/release.sh "$work/out" 2>"$work/err" >/dev/null || status=$?
    if [ "$status" != 1 ] || [ "$(wc -l <"$work/err")" != 1 ] || ! grep -q "$2" "$work/err" ||
        { [ -e "$work/out" ] && [ -n "$(ls -A "$work/out")" ]; }; then
        echo "release.sh did not refuse $1 (status $status):"
        cat "$work/err"
        exit 1
    fi
    echo "refused $1: $(cat "$work/err")"
}

# An entry under Unreleased, above the newest section.
awk '{ print } /^## \[Unreleased\]/ { print ""; print "### Fixed"; print ""; print "- Something." }' CHANGELOG.md >"$work/changelog"
cp "$work/changelog" CHANGELOG.md
git commit -qam "An unreleased change"
refused "a commit with unreleased changes" "Unreleased"
git reset -q --hard HEAD~1

# A version CHANGELOG.md has no section for, with nothing under Unreleased, as at a release.
awk '/^## \[/ { within = /^## \[Unreleased\]/; print; if (within) print ""; next } !within' CHANGELOG.md >"$work/changelog"
cp "$work/changelog" CHANGELOG.md
sed -i 's/^project(kestrune VERSION [0-9.]*$/project(kestrune VERSION 99.0.0/' CMakeLists.txt
git commit -qam "A version with no section"
refused "a version with no dated section" "no dated section for 99.0.0"
