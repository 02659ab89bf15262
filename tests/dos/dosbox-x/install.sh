#!/bin/bash
# install.sh DIR: the npm package that carries DOSBox-X, at the version pinned by
# package.json and package-lock.json beside this file, installed into DIR/node_modules by
# npm ci, unless DIR holds that very lock installed already. Exit 77 (skipped) where node or
# npm is missing and this is not CI (dosbox.sh).
set -u
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
export RIG_DOS_ENGINE=dosbox-x
. "$here/../dosbox.sh"
engine_label=DOSBox-X
for tool in node npm; do
    command -v $tool >/dev/null 2>&1 || skip_or_fail "DOSBox-X set-up" "$tool is not installed"
done
if cmp -s "$here/package-lock.json" "$dir/installed.lock" && [ -f "$dir/node_modules/emulators/package.json" ]; then
    echo "DOSBox-X: emulators $(node -p 'require(process.argv[1]).version' "$dir/node_modules/emulators/package.json") installed already in $dir"
    exit 0
fi
rm -f "$dir/installed.lock"
mkdir -p "$dir"
cp "$here/package.json" "$here/package-lock.json" "$dir"/
if ! (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error); then
    echo "DOSBox-X: npm ci of the pinned package failed in $dir" >&2
    exit 1
fi
cp "$here/package-lock.json" "$dir/installed.lock"
echo "DOSBox-X: emulators $(node -p 'require(process.argv[1]).version' "$dir/node_modules/emulators/package.json") installed in $dir by npm ci"
