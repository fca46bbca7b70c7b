#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it (.clang-format at the root).
# `make format` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
((${#files[@]} > 0)) || { echo "no tracked sources found" >&2; exit 1; }
clang-format --dry-run -Werror "${files[@]}"
echo "Formatting holds (${#files[@]} files)."
