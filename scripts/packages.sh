# Shared by scripts/test and scripts/demo: installs the Debian packages the
# build needs, only those that are missing, with sudo when not root.
QUORCTL_PACKAGES=(
  g++ cmake ninja-build pkg-config ca-certificates ccache
  libgtest-dev nlohmann-json3-dev libyaml-cpp-dev
  libcpp-httplib-dev libcurl4-openssl-dev libssl-dev
)
# Building and checking the Debian package (scripts/package): dependencies
# from the shared libraries (dpkg-shlibdeps, which CPack finds ELF files for
# with file), and lintian.
QUORCTL_PACKAGING_PACKAGES=(dpkg-dev file lintian)
# The install tests: the manual pages rendered, completion in each shell,
# the bash completion script checked by shellcheck.
QUORCTL_INSTALL_TEST_PACKAGES=(groff-base bash-completion zsh fish shellcheck)
# The contract tests' mock server is an npm package (scripts/contract-mock);
# these are installed only where npm is missing.
QUORCTL_CONTRACT_PACKAGES=(nodejs npm)
# The proxy tests: a forward and a reverse proxy, which the tests run
# themselves on ports of their own. Installing them may start their system
# services (where an init system runs); the tests never use those.
QUORCTL_REAL_SERVER_PACKAGES=(tinyproxy nginx)
# The portable binary's tests (tests/portable): empty roots entered with
# chroot, a DNS server in a network namespace, the arm64 binary under
# emulation, the PKI and the sandbox's log read with the command-line tools.
QUORCTL_PORTABLE_TEST_PACKAGES=(dnsmasq-base iproute2 util-linux qemu-user-static strace openssl curl python3)
# The shipped credential helper's test: the real password store and gnupg;
# pgrep sees that a helper killed at its time limit left no process behind.
QUORCTL_CREDENTIAL_TEST_PACKAGES=(pass gnupg procps)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${QUORCTL_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null; then
    "${sudo[@]}" apt-get update -q </dev/null
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
  fi
}

# Configures and builds one build directory.
build_tree() {
  local dir=$1
  shift
  # Paths relative to the clone, so another clone or build tree hits the cache.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
