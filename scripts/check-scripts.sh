#!/usr/bin/env bash
# Runs ShellCheck (with -x: sourced files are followed) over every shell script of the
# repository: the *.sh files and the scripts without that ending whose first line names a
# shell (.ci/run). Settings in .shellcheckrc. Exits non-zero on any finding.
#   scripts/check-scripts.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The files of the tree, tracked or not, without build output (git's list where there is one).
tree_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -co --exclude-standard
  else
    find . -path ./build -prune -o -path ./demo -prune -o -path ./.git -prune -o -type f -print |
      sed 's|^\./||'
  fi
}

scripts=()
while IFS= read -r file; do
  [ -f "$file" ] || continue
  case $file in
    *.sh) scripts+=("$file") ;;
    *.*) ;;
    *) head -n1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$file") ;;
  esac
done < <(tree_files)

echo "shellcheck -x over ${#scripts[@]} scripts"
shellcheck -x "${scripts[@]}"
