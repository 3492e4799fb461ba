#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as the committed .clang-format
# says, with the clang-format that scripts/install-deps.sh installs. To fix a file:
#   clang-format -i FILE
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --version
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: the files above differ from .clang-format (clang-format -i FILE fixes them)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
