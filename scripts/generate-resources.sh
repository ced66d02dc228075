#!/usr/bin/env bash
# Builds the host-side texture/icon generator and regenerates
# resources/rock.jpg, resources/sand.jpg and resources/zendrel.ico.
# The output is deterministic: running this again yields identical bytes.
#
# Environment:
#   CXX        host C++ compiler (default: g++)
#   TOOLS_DIR  where the generator binary is built (default: build-tools/)
#
# -ffp-contract=off keeps the compiler from fusing multiply-adds, so the
# floating-point noise rounds the same way whatever the host CPU.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx="${CXX:-g++}"
tools_dir="${TOOLS_DIR:-$repo/build-tools}"

mkdir -p "$tools_dir"
"$cxx" -O2 -std=c++17 -ffp-contract=off -Wall -Wextra -o "$tools_dir/texgen" "$repo"/tools/texgen/*.cpp
"$tools_dir/texgen" "$repo/resources"

( cd "$repo/resources" && sha256sum rock.jpg sand.jpg zendrel.ico )
