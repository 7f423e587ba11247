#!/usr/bin/env bash
# Downloads the Scoop and winget manifest schemas that .ci/check_release.sh validates against,
# into FOLDER, for a machine that doesn't already have them (GitHub's runners):
#   .ci/fetch_schemas.sh FOLDER
# Each comes from its package manager's own repository.
set -euo pipefail
folder=$1
mkdir -p "$folder/winget-1.10.0"
curl -fsSL -o "$folder/scoop.schema.json" https://raw.githubusercontent.com/ScoopInstaller/Scoop/master/schema.json
for kind in version installer defaultLocale locale; do
    curl -fsSL -o "$folder/winget-1.10.0/manifest.$kind.1.10.0.json" \
        "https://raw.githubusercontent.com/microsoft/winget-cli/master/schemas/JSON/manifests/v1.10.0/manifest.$kind.1.10.0.json"
done
