#!/usr/bin/env bash
# The browser tests: fx serve in Debian's Chromium through Playwright.
# scripts/setup.sh installs Chromium, Node.js and the locked npm packages.
set -euo pipefail
cd "$(dirname "$0")"
command -v node >/dev/null || { echo "browser tests: Node.js is not installed (run scripts/setup.sh)" >&2; exit 1; }
[[ -d node_modules/playwright-core ]] ||
  { echo "browser tests: the npm packages are missing (run scripts/setup.sh, which runs npm ci here)" >&2; exit 1; }
exec node --test --test-concurrency=1 panel.test.mjs runs.test.mjs dialog.test.mjs door.test.mjs server.test.mjs
