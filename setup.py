"""Builds the package brannoc: the Python files of python/brannoc, and the compiled files the
project's CMake build makes for the interpreter running this script (the module _brannoc,
the decoder and turbo-model libraries, the brannoc tool), installed inside the package.

BRANNOC_CMAKE_BUILD_DIR names an already configured build to take them from (its
interpreter must be this one); without it the build is configured under
build/python-package. pyproject.toml holds the package's metadata.
"""

import hashlib
import importlib.util
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
WORK = ROOT / "build" / "python-package"


def project_version() -> str:
    """The version of the CMake project, which the libraries and the tool carry."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(brannoc\s+VERSION\s+([0-9.]+)", text).group(1)


def run(*command: object) -> None:
    print(" ".join(str(c) for c in command), flush=True)
    subprocess.run([str(c) for c in command], check=True)


class CMakeBuild(build_ext):
    """Builds the package's compiled files with CMake and copies them into the package."""

    def build_extension(self, ext: Extension) -> None:
        if shutil.which("cmake") is None:
            sys.exit("brannoc: cmake is not on PATH (apt-get install cmake g++)")
        given = os.environ.get("BRANNOC_CMAKE_BUILD_DIR")
        if given:
            build = Path(given).resolve()
        else:
            # One build folder per interpreter: CMake keeps the interpreter it found.
            tag = hashlib.sha1(sys.executable.encode()).hexdigest()[:8]
            build = WORK / f"cmake-{sys.implementation.cache_tag}-{tag}"
            run("cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                f"-DPython3_EXECUTABLE={sys.executable}", "-DBRANNOC_BUILD_PYTHON=ON",
                "-DBRANNOC_BUILD_TESTS=OFF", "-DBRANNOC_BUILD_BENCHMARKS=OFF",
                "-DBRANNOC_BUILD_DPI=OFF")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        run("cmake", "--build", build, "--target", "brannoc_python_package", "-j", jobs)
        stage = Path(self.build_temp).resolve() / "stage"
        shutil.rmtree(stage, ignore_errors=True)
        run("cmake", "--install", build, "--component", "python_package", "--prefix", stage,
            "--strip")
        package = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        shutil.copytree(stage / "brannoc", package, dirs_exist_ok=True)


missing = [m for m in ("numpy", "pybind11", "wheel") if importlib.util.find_spec(m) is None]
if missing:
    sys.exit(f"brannoc: {sys.executable} has no {', '.join(missing)}. Debian's python3-numpy, "
             "python3-pybind11 and python3-wheel belong to /usr/bin/python3: run "
             "/usr/bin/python3 -m pip install --no-build-isolation --break-system-packages .")
WORK.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[Extension("brannoc._brannoc", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(WORK)}, "egg_info": {"egg_base": str(WORK)}},
)
