#!/usr/bin/env bash
# Fails when a source file differs from what .clang-format makes of it; `clang-format -i FILE`
# puts it right.
set -euo pipefail
cd "${1:?usage: check-format.sh REPOSITORY}"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 2>/dev/null ||
                     find src tests bench -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files follow .clang-format"
