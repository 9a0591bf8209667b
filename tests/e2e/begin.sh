# SPDX-License-Identifier: GPL-3.0-or-later
# The opening of a black-box test, sourced with no arguments of its own so that it reads the test's:
# BIN_DIR and ARTIFACTS, a fresh artifacts folder, the libraries, the private network, and a work
# folder that goes at the end with everything the test started.
BIN_DIR=$1
ARTIFACTS=$2
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/netns.sh"

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
