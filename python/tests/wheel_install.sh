#!/usr/bin/env bash
# A wheel of the package, built by pip from a configured build (its compiled files up to
# date), installed into a fresh virtual environment with the system's site packages, passes
# the tests there, run from outside the source tree.
# Usage: wheel_install.sh PYTHON SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
python=$1 source=$2 build=$3 work=$4
if ! "$python" -c "import importlib.util as u, sys
sys.exit(not all(u.find_spec(m) for m in ('ensurepip', 'pip', 'setuptools', 'wheel')))"; then
  echo "skipped: $python lacks pip, setuptools, wheel or venv (python3-pip, python3-setuptools," \
    "python3-wheel, python3-venv)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
BRANNOC_CMAKE_BUILD_DIR=$build "$python" -m pip wheel --quiet --no-build-isolation --no-deps \
  --wheel-dir "$work/dist" "$source"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-deps "$work"/dist/brannoc-*.whl
cd "$work"
env -u PYTHONPATH "$work/venv/bin/python" -c \
  "import brannoc, sys; assert brannoc.__file__.startswith(sys.prefix), brannoc.__file__"
env -u PYTHONPATH "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source/python/tests"
