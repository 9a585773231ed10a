#!/usr/bin/env bash
# Checks the portable tarball (scripts/portable) and runs its binary in empty
# roots: folders holding only the binary, /etc/hosts, a configuration and
# what a row below puts there, entered with chroot (so as root). Every command
# goes to a quorctl-sandbox on loopback, whose own request log is what the
# checks count. A name only a DNS server knows is resolved inside a network
# namespace of its own, with dnsmasq as that server.
#
# Usage: tests/portable/portable_test.sh dist/quorctl-VERSION-linux-ARCH.tar.gz SANDBOX
# A tarball for another architecture runs under qemu-user-static.
set -uo pipefail
tarball=${1:?usage: $0 TARBALL SANDBOX}
sandbox=${2:?usage: $0 TARBALL SANDBOX}
tarball=$(realpath "$tarball")
sandbox=$(realpath "$sandbox")
name=$(basename "$tarball" .tar.gz)
arch=${name##*-}
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: the empty-root tests need root (chroot)"; exit 0; }

source "$(dirname "$0")/../testsupport/checks.sh"

tmp=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- the tarball ---------------------------------------------------------------
sums=$(dirname "$tarball")/SHA256SUMS
check "SHA256SUMS holds the tarball's line and it matches" \
  bash -c 'cd "$(dirname "$1")" && grep "  $(basename "$1")\$" SHA256SUMS | sha256sum -c --quiet -' _ "$tarball"
check "SHA256SUMS is where the tarball is" test -f "$sums"
check "tarball entries, modes and owners" equal "$(cat <<LIST
drwxr-xr-x 0/0 $name/
-rw-r--r-- 0/0 $name/LICENSE
drwxr-xr-x 0/0 $name/completions/
-rw-r--r-- 0/0 $name/completions/_quorctl
-rw-r--r-- 0/0 $name/completions/quorctl.bash
-rw-r--r-- 0/0 $name/completions/quorctl.fish
drwxr-xr-x 0/0 $name/helpers/
-rwxr-xr-x 0/0 $name/helpers/quorctl-credential-pass
drwxr-xr-x 0/0 $name/licenses/
-rw-r--r-- 0/0 $name/licenses/Apache-2.0
-rw-r--r-- 0/0 $name/licenses/GPL-3
-rw-r--r-- 0/0 $name/licenses/LGPL-2.1
-rw-r--r-- 0/0 $name/licenses/c-ares
-rw-r--r-- 0/0 $name/licenses/curl
-rw-r--r-- 0/0 $name/licenses/curl.debian
-rw-r--r-- 0/0 $name/licenses/gcc-runtime
-rw-r--r-- 0/0 $name/licenses/glibc
-rw-r--r-- 0/0 $name/licenses/nlohmann-json
-rw-r--r-- 0/0 $name/licenses/openssl
-rw-r--r-- 0/0 $name/licenses/tomlplusplus
-rw-r--r-- 0/0 $name/licenses/yaml-cpp
-rw-r--r-- 0/0 $name/licenses/zlib
-rwxr-xr-x 0/0 $name/quorctl
-rw-r--r-- 0/0 $name/quorctl.1
LIST
)" "$(tar tzvf "$tarball" | awk '{print $1, $2, $6}')"
# One time for every entry, the commit's.
check "one time stamp for every entry" equal 1 "$(tar tzvf "$tarball" | awk '{print $4, $5}' | sort -u | wc -l)"
check "gzip header without a name or time" equal "00000000" "$(od -An -tx1 -j4 -N4 "$tarball" | tr -d ' \n')"
tar xzf "$tarball" -C "$tmp"
bin=$tmp/$name/quorctl
check "no program interpreter" bash -c '! readelf -lW "$1" | grep -q INTERP' _ "$bin"
check "no dynamic section, so no needed library" bash -c 'readelf -dW "$1" | grep -q "no dynamic section"' _ "$bin"
check "stripped" bash -c '! readelf -SW "$1" | grep -qE "\.(symtab|debug_)"' _ "$bin"
for notice in openssl curl c-ares zlib yaml-cpp nlohmann-json tomlplusplus glibc gcc-runtime; do
  check "the $notice notice is not empty" test -s "$tmp/$name/licenses/$notice"
done

run_prefix=()
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  case $arch in arm64) qemu=qemu-aarch64-static ;; *) echo "no emulator for $arch" >&2; exit 1 ;; esac
  run_prefix=(/qemu)
fi

# --- a PKI and the sandbox -------------------------------------------------------
pki=$tmp/pki
mkdir "$pki"
make_ca() {  # make_ca NAME
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj "/CN=$1" \
    -keyout "$pki/$1.key" -out "$pki/$1.pem" 2>/dev/null
}
make_ca test-ca
make_ca stranger-ca
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=quorvex.test" \
  -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
openssl x509 -req -in "$pki/server.csr" -CA "$pki/test-ca.pem" -CAkey "$pki/test-ca.key" -CAcreateserial -days 2 \
  -extfile <(printf 'subjectAltName=DNS:quorvex.test,IP:127.0.0.1\n') -out "$pki/server.pem" 2>/dev/null
# A bundle of realistic size with the test CA in it, as distributions ship theirs.
cat /etc/ssl/certs/ca-certificates.crt "$pki/test-ca.pem" >"$pki/bundle.pem"

start_sandbox() {  # start_sandbox OUTFILE [FLAGS...]; sets url and admin
  local out=$1
  shift
  "$sandbox" --cert "$pki/server.pem" --key "$pki/server.key" --ca "$pki/test-ca.pem" \
    --write-config "$out.yaml" "$@" </dev/null >"$out" 2>"$out.err" &
  pids+=($!)
  for _ in $(seq 200); do grep -q '^config=' "$out" && break; sleep 0.05; done
  url=$(sed -n 's/^url=//p' "$out")
  admin=$(sed -n 's/^  admintoken: //p' "$out.yaml")
}
start_sandbox "$tmp/sandbox" --preload 50 --preload-ids "$tmp/ids"
[ -n "$url" ] || { cat "$tmp/sandbox.err" >&2; exit 1; }
# The API requests the sandbox served since the last reset.
served() {
  curl -sS --cacert "$pki/test-ca.pem" -H "X-Auth-Token: $admin" "$url/_sandbox/stats" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["meta"]["requests"]["arrived"])'
  curl -sS --cacert "$pki/test-ca.pem" -H "X-Auth-Token: $admin" -X DELETE "$url/_sandbox/stats" >/dev/null
}
served >/dev/null
first=$(head -1 "$tmp/ids")
# What a successful lookup prints; a failure prints the ID too, in its URL.
shown=$'Appliance Details:\n\tID: '"$first"

# --- empty roots ---------------------------------------------------------------
# A root with the binary, /etc/hosts, the profile (with no cafile unless one
# is asked for) and the fleet's input; nothing else.
new_root() {  # new_root DIR
  local root=$1
  mkdir -p "$root/etc" "$root/home" "$root/tmp"
  cp "$bin" "$root/quorctl"
  [ -z "${qemu:-}" ] || cp "$(command -v "$qemu")" "$root/qemu"
  printf '127.0.0.1 localhost\n::1 localhost\n' >"$root/etc/hosts"
  grep -v cafile "$tmp/sandbox.yaml" >"$root/home/.quorctl.yaml"
  chmod 600 "$root/home/.quorctl.yaml"
  cp "$tmp/ids" "$root/ids"
}
# Runs the binary in a root with nothing of the host's environment.
chroot=$(command -v chroot)
in_root() {  # in_root DIR [VAR=VALUE...] -- ARGS...
  local root=$1 vars=()
  shift
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  env -i HOME=/home PATH=/ "${vars[@]}" "$chroot" "$root" "${run_prefix[@]}" /quorctl "$@"
}
put() {  # put ROOT PATH: the bundle there, or for a folder the test CA hashed in it
  local root=$1 at=$2
  if [[ $at == */certs && $at != *.* ]]; then
    mkdir -p "$root$at"
    cp "$pki/test-ca.pem" "$root$at/test-ca.pem"
    openssl rehash "$root$at" 2>/dev/null || ln -s test-ca.pem "$root$at/$(openssl x509 -hash -noout -in "$pki/test-ca.pem").0"
  else
    mkdir -p "$(dirname "$root$at")"
    cp "$pki/bundle.pem" "$root$at"
  fi
}

places=(/etc/ssl/certs/ca-certificates.crt /etc/pki/tls/certs/ca-bundle.crt /etc/ssl/ca-bundle.pem
  /etc/pki/tls/cacert.pem /etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem /etc/ssl/cert.pem
  /etc/ssl/certs /etc/pki/tls/certs)
n=0
for at in "${places[@]}"; do
  n=$((n + 1))
  root=$tmp/root$n
  new_root "$root"
  put "$root" "$at"
  help=$(in_root "$root" -- --help 2>&1)
  check "[$at] --help" contains "Usage:" "$help"
  out=$(in_root "$root" QUORCTL_DEBUG=1 -- lookup "$first" 2>"$tmp/trace")
  check "[$at] lookup" contains "$shown" "$out"
  want="* trust: system CAs $([[ $at == */certs ]] && echo "folder ")$at"
  check "[$at] the trace names the store" contains "$want" "$(cat "$tmp/trace")"
  check "[$at] disable" contains "Status: disabled" "$(in_root "$root" -- disable "$first" 2>&1)"
  check "[$at] enable" contains "Status: enabled" "$(in_root "$root" -- enable "$first" 2>&1)"
  fleet=$(in_root "$root" QUORCTL_OUTPUT=json -- lookup --from /ids 2>"$tmp/fleet.err")
  check "[$at] a 50-line fleet run: 50 results" equal 50 "$(grep -c '"result":{"id":' <<<"$fleet")"
  check "[$at] the sandbox served 1 + 1 + 1 + 50 requests" equal 53 "$(served)"
done

# Debian's layout in full: the bundle, and the same CAs hashed beside it.
root=$tmp/root-debian
new_root "$root"
put "$root" /etc/ssl/certs/ca-certificates.crt
ln -s ca-certificates.crt "$root/etc/ssl/certs/$(openssl x509 -hash -noout -in "$pki/test-ca.pem").0"
in_root "$root" QUORCTL_DEBUG=1 -- lookup "$first" >/dev/null 2>"$tmp/trace"
check "Debian's layout is read through its hashed folder" contains \
  "* trust: system CAs /etc/ssl/certs/ca-certificates.crt, read through its hashed folder /etc/ssl/certs" \
  "$(cat "$tmp/trace")"
served >/dev/null

# What wins: SSL_CERT_FILE over the system's store, the profile's cafile over both.
root=$tmp/root-order
new_root "$root"
mkdir -p "$root/etc/ssl" "$root/ca"
cp "$pki/stranger-ca.pem" "$root/etc/ssl/cert.pem"
cp "$pki/test-ca.pem" "$root/ca/right.pem"
cp "$pki/stranger-ca.pem" "$root/ca/wrong.pem"
refused=$(in_root "$root" QUORCTL_OUTPUT=json -- lookup "$first" 2>&1)
check "the system's store alone: a stranger's CA is refused" contains '"status":-1' "$refused"
check "SSL_CERT_FILE wins over the system's store" contains "$shown" \
  "$(in_root "$root" SSL_CERT_FILE=/ca/right.pem -- lookup "$first" 2>&1)"
check "SSL_CERT_DIR wins over the system's store" contains "$shown" \
  "$(put "$root" /ca/certs; in_root "$root" SSL_CERT_DIR=/ca/certs -- lookup "$first" 2>&1)"
echo '  cafile: /ca/right.pem' >>"$root/home/.quorctl.yaml"
check "the profile's cafile wins over SSL_CERT_FILE" contains "$shown" \
  "$(in_root "$root" SSL_CERT_FILE=/ca/wrong.pem -- lookup "$first" 2>&1)"
served >/dev/null

# No CA anywhere: nothing is sent, and the message names the places looked at.
root=$tmp/root-none
new_root "$root"
err=$(in_root "$root" -- lookup "$first" 2>&1)
for at in "${places[@]}"; do check "no CA: the message names $at" contains "$at" "$err"; done
json=$(in_root "$root" QUORCTL_OUTPUT=json -- lookup "$first" 2>/dev/null)
check "no CA: exit status 1 in JSON mode" equal 1 "$?"
check "no CA: status -1 in JSON mode" contains '"status":-1' "$json"
check "no CA: the sandbox saw no request" equal 0 "$(served)"

# The host's OpenSSL configuration is not read, even one that would break
# every handshake (it leaves no cipher the server speaks).
root=$tmp/root-conf
new_root "$root"
put "$root" /etc/ssl/cert.pem
broken=$'openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = sys\n[sys]\nCipherString = eNULL\nCiphersuites = TLS_AES_128_CCM_8_SHA256\n'
for cnf in /usr/lib/ssl/openssl.cnf /etc/ssl/openssl.cnf /etc/pki/tls/openssl.cnf /conf/openssl.cnf; do
  mkdir -p "$(dirname "$root$cnf")" && printf '%s' "$broken" >"$root$cnf"
done
check "an openssl.cnf at the usual places and in OPENSSL_CONF is not read" contains "$shown" \
  "$(in_root "$root" OPENSSL_CONF=/conf/openssl.cnf -- lookup "$first" 2>&1)"
# The same file does break a program that reads it: the check above can fail.
check "that openssl.cnf breaks a handshake with the sandbox where it is read" \
  bash -c '! OPENSSL_CONF="$1" openssl s_client -connect "${2#https://}" -CAfile "$3" </dev/null >/dev/null 2>&1' \
  _ "$root/conf/openssl.cnf" "$url" "$pki/test-ca.pem"
check "and without it the handshake succeeds" \
  bash -c 'openssl s_client -connect "${1#https://}" -CAfile "$2" </dev/null >/dev/null 2>&1' _ "$url" "$pki/test-ca.pem"
served >/dev/null

# Nothing is loaded at run time: no shared object, no NSS, no OpenSSL file.
if command -v strace >/dev/null && [ -z "${qemu:-}" ]; then
  root=$tmp/root1
  strace -f -qq -e trace=execve,open,openat -o "$tmp/strace" env -i HOME=/home PATH=/ "$chroot" "$root" /quorctl lookup --from /ids >/dev/null 2>&1
  # What the binary's own process opened, from its exec on.
  opened=$(awk '$2 ~ /^execve\("\/quorctl"/ { p[$1] = 1 } p[$1] && $2 ~ /^open/' "$tmp/strace" | grep -v ENOENT | grep -oE '"[^"]*"' | sort -u)
  check "the binary's run was traced" contains '"/home/.quorctl.yaml"' "$opened"
  check "the run opened no shared object, NSS or OpenSSL file" \
    bash -c '! grep -E "\.so|nsswitch|openssl\.cnf|gconv|/etc/(passwd|group|services)" <<<"$1"' _ "$opened"
  served >/dev/null
fi

# --- a name only a DNS server knows ----------------------------------------------
if command -v dnsmasq >/dev/null && unshare --net true 2>/dev/null; then
  root=$tmp/root-dns
  new_root "$root"
  put "$root" /etc/ssl/cert.pem
  printf 'nameserver 127.0.0.1\n' >"$root/etc/resolv.conf"
  export -f in_root start_sandbox
  export tmp pki sandbox bin root chroot
  # Inside a namespace of our own: its loopback, dnsmasq on port 53 answering
  # for quorvex.test alone, a sandbox of its own there, and the lookup.
  unshare --net bash -c '
    set -u
    run_prefix=("$@")
    pids=()
    trap "kill \${pids[*]} 2>/dev/null; wait" EXIT
    ip link set lo up || exit 3
    dnsmasq --no-daemon --no-resolv --no-hosts --listen-address=127.0.0.1 --bind-interfaces --port=53 \
      --address=/quorvex.test/127.0.0.1 --log-queries --log-facility="$tmp/dns.log" --user=root --pid-file= \
      </dev/null >/dev/null 2>&1 &
    pids+=($!)
    start_sandbox "$tmp/sandbox-dns" --preload 1 --preload-ids "$tmp/ids-dns"
    port=${url##*:}
    sed "s|https://127.0.0.1:[0-9]*|https://quorvex.test:$port|" "$tmp/sandbox-dns.yaml" | grep -v cafile \
      >"$root/home/.quorctl.yaml"
    chmod 600 "$root/home/.quorctl.yaml"
    in_root "$root" -- lookup "$(cat "$tmp/ids-dns")" >"$tmp/dns.out" 2>&1
    echo "status=$?" >>"$tmp/dns.out"
  ' _ "${run_prefix[@]}" 2>"$tmp/dns.err"
  dns_out=$(cat "$tmp/dns.out" 2>/dev/null)
  check "a name only the DNS server knows: the lookup printed the appliance" \
    contains $'Appliance Details:\n\tID: '"$(cat "$tmp/ids-dns" 2>/dev/null)" "$dns_out"
  check "dnsmasq was asked for quorvex.test" contains "query[A] quorvex.test" "$(cat "$tmp/dns.log" 2>/dev/null)"
else
  echo "SKIPPED: the DNS test needs dnsmasq and unshare --net"
fi

echo "portable ($arch): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
