#!/usr/bin/env bash
# Checks a built Debian package (scripts/package): its files and their modes,
# its dependencies, that the programs in it are optimised and stripped and
# run, and that the manual page and changelog are compressed as Debian wants.
# Usage: tests/install/package_test.sh build-release/quorctl_*.deb
set -uo pipefail
deb=${1:?usage: $0 PACKAGE.deb}
source "$(dirname "$0")/../testsupport/checks.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"

check "package name, version and architecture" equal "quorctl 1.2.0-1 amd64" \
  "$(dpkg-deb -f "$deb" Package Version Architecture | sed 's/^[^:]*: //' | paste -sd' ')"

# Every entry with its mode and owner; the sandbox is not in it.
check "file list" equal "$(cat <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/quorctl
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/quorctl/
-rwxr-xr-x root/root ./usr/lib/quorctl/quorctl-complete
-rwxr-xr-x root/root ./usr/lib/quorctl/quorctl-credential-pass
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/quorctl
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/quorctl/
-rw-r--r-- root/root ./usr/share/doc/quorctl/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/quorctl/copyright
drwxr-xr-x root/root ./usr/share/fish/
drwxr-xr-x root/root ./usr/share/fish/vendor_completions.d/
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/quorctl.fish
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/quorctl.1.gz
drwxr-xr-x root/root ./usr/share/zsh/
drwxr-xr-x root/root ./usr/share/zsh/vendor-completions/
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_quorctl
LIST
)" "$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')"

# Dependencies from the shared libraries: the HTTP library and the C++
# runtime among them, and each one an installed Debian package, as the
# libraries linked against are (nothing from the build tree).
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//' | tr -d ' ')
for needed in libcurl4 libstdc++6 libyaml-cpp0.7 libc6; do
  check "Depends names $needed: $depends" grep -qxF "$needed" <<<"$names"
done
for name in $names; do
  check "dependency $name is a Debian package" bash -c 'dpkg-query -W "$1" >/dev/null 2>&1' _ "$name"
done

# Optimised and stripped: no symbol table and no debug information.
for program in usr/bin/quorctl usr/lib/quorctl/quorctl-complete; do
  sections=$(readelf -S -W "$tmp/root/$program")
  check "$program has no debug information" bash -c '! grep -qE "\.(debug_|symtab)" <<<"$1"' _ "$sections"
done
check "the completion helper does not load libcurl" \
  bash -c '! readelf -d "$1" | grep -q libcurl' _ "$tmp/root/usr/lib/quorctl/quorctl-complete"

# Compressed with gzip -9n: no name or time stamp in the header (bytes 4-7
# are the time), and the page renders without a warning.
for gz in usr/share/man/man1/quorctl.1.gz usr/share/doc/quorctl/changelog.Debian.gz; do
  check "$gz has no time stamp" equal "00000000" "$(od -An -tx1 -j4 -N4 "$tmp/root/$gz" | tr -d ' \n')"
done
check "the manual page renders without a warning" \
  bash -c 'zcat "$1" | groff -man -ww -z 2>&1 | { ! grep -q .; }' _ "$tmp/root/usr/share/man/man1/quorctl.1.gz"
check "the manual page carries the version" bash -c 'zcat "$1" | grep -q "^\.TH .*\"quorctl 1\.2\.0\""' _ \
  "$tmp/root/usr/share/man/man1/quorctl.1.gz"

# The packaged programs run: the tool prints its version, and the helper the
# environment names of a configuration.
home="$tmp/home"
mkdir "$home"
printf 'development:\n  dsn: https://a.example.com\n  admintoken: a\n  superadmintoken: s\n  mfrtoken: m\nqa: {}\n' \
  >"$home/.quorctl.yaml"
check "quorctl version" equal "Using config file: $home/.quorctl.yaml
Version: 1.2.0 (build: df999)" "$(cd "$home" && HOME=$home "$tmp/root/usr/bin/quorctl" version)"
check "quorctl-complete environments" equal "development
qa" "$(cd "$home" && HOME=$home "$tmp/root/usr/lib/quorctl/quorctl-complete" environments)"

echo
echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
