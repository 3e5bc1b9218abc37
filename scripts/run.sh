#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, builds and starts Pelorin with the demo receiver. Extra arguments go to pelorin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/pelorin --demo "$@"
