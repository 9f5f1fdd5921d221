#!/usr/bin/env bash
# Applies .clang-format to the C++ files changed against HEAD (or against the given revision).
# With --all every C++ file of the project is formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--all" ]; then
  files=$(git ls-files '*.h' '*.cpp')
else
  base=${1:-HEAD}
  files=$( (git diff --name-only "$base" -- '*.h' '*.cpp'; git ls-files --others --exclude-standard -- '*.h' '*.cpp') | sort -u)
fi
for f in $files; do
  [ -f "$f" ] && clang-format -i "$f"
done
