#!/usr/bin/env bash
# Installs Mono's C# compiler and runtime for the save-file interoperability test.
set -euo pipefail
if command -v mcs >/dev/null && command -v mono >/dev/null; then exit 0; fi
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends mono-mcs mono-runtime >/dev/null
