#!/bin/sh
# Installs the Debian packages Velloran needs to build, run and test, when any are missing.
# Runs as root or through sudo; does nothing when everything is already there.
set -e
PACKAGES="build-essential cmake pkg-config git
libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libsdl2-ttf-dev libglew-dev
libimgui-dev libglm-dev libkissfft-dev libtinygltf-dev nlohmann-json3-dev libstb-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core libgl1-mesa-dri
clang libclang-rt-14-dev liblz4-dev zlib1g-dev rapidjson-dev sox lame ffmpeg
liblo-dev librtmidi-dev libexpat1-dev jackd2 libjack-jackd2-dev
slurm-wlm munge parallel"
missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The whole list goes to apt, not just what is missing: JACK 2 replaces JACK 1's development
# package that the mixer's headers may have pulled in, and apt must keep everything else while
# it does so.
$SUDO apt-get install -y -qq --no-install-recommends $PACKAGES
