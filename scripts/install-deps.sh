#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need; only what is missing.
set -euo pipefail

packages=(
    # build, every build of the test command through the compiler cache
    cmake ninja-build g++ pkg-config ccache
    # the crash report's symbol program reads line tables and symbols with libdw
    libdw-dev
    zlib1g-dev liblz4-dev libfftw3-dev libexpat1-dev
    # the X11 side of the layer
    libx11-dev libxext-dev libxrandr-dev libxfixes-dev libxtst-dev
    # the resource generator: FreeType renders the fonts from DejaVu
    libfreetype-dev fonts-dejavu-core
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev python3
    clang-14 libclang-rt-14-dev
    # independent judges of our audio files and of the resampler
    sox libsndfile1-dev ffmpeg libsoxr-dev
    # a display server of its own for every X11 test, and XTest input from outside
    xvfb xdotool
    # a real window manager for the tests of managed windows
    openbox
    # the desktop entry's checker, and the desktop's launcher that starts the program from it
    desktop-file-utils libglib2.0-bin
    # the desktop dialog program behind the file dialogs and the "Application Message" window
    zenity
    # an independent client of the clipboard, and the decoder that judges its screenshots
    xclip libpng-dev
    # independent judges of the rasteriser and the rescaler
    libpixman-1-dev libvips-dev libstb-dev
    # the peer of the brushed strokes and filled graphs
    libcairo2-dev
    # the peer of the palette's colour conversions
    liblcms2-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
