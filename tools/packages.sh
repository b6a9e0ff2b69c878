# Debian packages the build, the tests and the program need, and the one
# function that installs the missing ones. Sourced by ./run and ./test.

# fonts-urw-base35: the font metrics the PDF writer's width tables are made
# of; libsqlite3-dev: the reference the table engine's benchmark measures
# against.
BUILD_PACKAGES=(g++ cmake ninja-build ccache pkg-config qt6-base-dev
                libgtest-dev libgmock-dev libbenchmark-dev fonts-urw-base35 libsqlite3-dev)
# Independent readers the tests check the system's files with (python3-dbf
# and python3-dbfread for tables, LibreOffice for RTF documents), clang with
# libFuzzer for the fuzz targets, and the fonts the dialogs' labels are
# measured in.
TEST_PACKAGES=(python3 python3-dbf python3-dbfread qpdf poppler-utils libreoffice-writer-nogui clang
               libclang-rt-dev qt6-translations-l10n fonts-liberation)
# What the running program calls on: fonts of its dialogs, the desktop's
# file associations, Qt's own texts in German.
RUN_PACKAGES=(fonts-liberation xdg-utils qt6-translations-l10n)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)" != "ii "* ]]; then
      missing+=("$pkg")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then
      sudo=(sudo)
    else
      echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once) and builds into a build folder: build/ in the Debug
# configuration unless told otherwise (folder $1, build type $2, further
# CMake options after them).
build_all() {
  local dir=${1:-build} type=${2:-${QV_BUILD_TYPE:-Debug}}
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${@:3}"
  fi
  cmake --build "$dir" --parallel "$(nproc)"
}
