#!/usr/bin/env bash
# Set-up, build and run in one place. Used by the README and by CI.
#
#   ./build.sh play       install packages, build everything (data included), start the game
#   ./build.sh test       install packages, build everything, run every test
#   ./build.sh sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer, run every test
#   ./build.sh tsan       build with ThreadSanitizer, run the tests of the threaded services
#   ./build.sh build      build only (no package install)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    g++ clang cmake ninja-build pkg-config git
    zlib1g-dev libpng-dev libsdl2-dev libgl-dev libgl1-mesa-dri libegl-mesa0
    libfluidsynth-dev timgm6mb-soundfont
    libfreetype-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
    xvfb xauth sox x11-apps imagemagick xdotool
)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

jobs=$(nproc)

configure() {   # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
}

configure_and_build() {   # dir, extra cmake args...
    configure "$@"
    cmake --build "$1" -j "$jobs"
}

# What the ThreadSanitizer run executes: the test programs of its labels, the tools of the
# render probes and the built data the loader's tests read. Building only these keeps CI short.
TSAN_TARGETS=(
    platform_tests sound_tests render_tests render_present_tests d3dlayer_tests loader_tests
    wav_replay midi_replay renderprobe imgcmp data
)

run_tests() {   # dir
    # GL draws through Mesa's software rasteriser; window tests need an X server (each test sets its
    # own SDL drivers through its CTest environment).
    LIBGL_ALWAYS_SOFTWARE=1 \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 600
}

case "${1:-play}" in
    play)
        install_packages
        configure_and_build build -DCMAKE_BUILD_TYPE=Release
        if [ -x build/tumblewisp ]; then
            cd build && exec ./tumblewisp
        else
            echo "The game executable is not part of this build yet; everything else was built." >&2
        fi
        ;;
    test)
        install_packages
        configure_and_build build
        run_tests build
        ;;
    sanitize)
        install_packages
        configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined
        # The leak checker does not follow the thread-local storage of libraries that are opened at
        # run time (intercept_tls_get_addr=0): it can take a stale slot there for a range to read
        # (seen in the Direct3D 8 tests' processes on Debian 12), and its own tracer then crashes
        # at the exit of a test that has passed ("Tracer caught signal 11"). Heap, stacks and the
        # static thread-local storage are still searched.
        ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" run_tests build-asan
        ;;
    tsan)
        # The worker thread, the semaphore, the audio callbacks, the asset loader on its worker
        # thread and the texture list (the loader makes textures while the main thread walks
        # them) are where threads meet.
        install_packages
        configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread
        cmake --build build-tsan -j "$jobs" --target "${TSAN_TARGETS[@]}"
        TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" ctest --test-dir build-tsan -L '^(platform|sound|loader|render|d3dlayer)$' \
            --output-on-failure -j "$jobs" --timeout 600
        ;;
    build)
        configure_and_build build
        ;;
    *)
        echo "usage: $0 play|test|sanitize|build" >&2
        exit 2
        ;;
esac
