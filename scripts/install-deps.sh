#!/bin/sh
# Installs everything accbridge needs to build and test on Debian 12: clang
# and its runtime libraries serve the sanitizer and fuzz builds; nginx and
# squid are the real servers some end-to-end suites start on ports of their own;
# strace shows the end-to-end suites the order of a run's flushes and renames;
# a Java runtime and Saxon-HE run the official validation artefacts, the
# reference the invoice checks' suites compare the bridge's verdicts with.
# Usage: scripts/install-deps.sh   (as root, or with sudo available)
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
  ca-certificates cmake ninja-build g++ pkg-config \
  libcurl4-openssl-dev libexpat1-dev \
  googletest libgtest-dev \
  python3 openssl time strace \
  nginx squid \
  clang-14 libclang-rt-14-dev llvm-14 \
  default-jre-headless libsaxonhe-java
