#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and configures and builds
# one tree. Usage: tools/setup.sh BUILD_DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libglm-dev nlohmann-json3-dev libcairo2-dev
  libbullet-dev libsndfile1-dev libfftw3-dev libkissfft-dev libsdl2-dev libcli11-dev libgtest-dev
  libgmock-dev libbenchmark-dev)
# Frames are drawn with OpenGL ES 3 through EGL; Mesa's EGL and software rasteriser draw them
# without a display. Xvfb and xdotool run the window test.
packages+=(libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri zlib1g-dev xvfb xdotool)
# The image tracker and camera input.
packages+=(libopencv-core-dev libopencv-imgproc-dev libopencv-features2d-dev libopencv-calib3d-dev
  libopencv-video-dev libopencv-videoio-dev)
packages+=(clang libclang-rt-14-dev) # the fuzz configuration: clang with libFuzzer
# Labels: Pango over cairo, in DejaVu Sans, with a fallback for the scripts it lacks (CJK).
packages+=(libpango1.0-dev fonts-dejavu-core fonts-droid-fallback)
packages+=(python3-matplotlib) # tools/soak/plot.py draws the soak's figures
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

build_dir="$1"
shift
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir"
