# Shared helpers of the set-up scripts. Sourced, not run.
set -euo pipefail

BZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BZ_JOBS="$(nproc 2>/dev/null || echo 2)"
# Build folders share ccache objects: the compile's working folder is not part of the key.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Paths under the checkout are hashed relative, so other clones and worktrees hit too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$BZ_ROOT}"

bz_say() { printf '\033[1;36m==>\033[0m %s\n' "$*"; }

# Installs whichever of the listed Debian packages are missing; quiet when none are.
bz_install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    if [[ "$(id -u)" != 0 ]]; then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    bz_say "installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

bz_install_base() {
    mapfile -t pkgs < <(grep -v '^\s*#' "$BZ_ROOT/scripts/packages.txt")
    bz_install_packages "${pkgs[@]}"
}

# Configures a preset once, then builds incrementally.
bz_build() {
    local preset="$1"; shift
    if [[ ! -f "$BZ_ROOT/build/$preset/build.ninja" ]]; then
        (cd "$BZ_ROOT" && cmake --preset "$preset" >/dev/null)
    fi
    cmake --build "$BZ_ROOT/build/$preset" -j "$BZ_JOBS" "$@"
}
