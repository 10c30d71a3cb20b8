#!/usr/bin/env bash
# The Linux archives on an older distribution than the build machine's: a
# Debian 11 root (glibc 2.31, GCC 10's libstdc++) made with debootstrap from the
# Debian archive. Both archives are unpacked into /opt/halcon there, as the
# README says, the registry file is set up as the README says, and inside the
# root (chroot):
#   - tbacq lists the simulated cameras, with and without --module;
#   - a colour and a gray grab, whose PNG files are byte-equal to the same grabs
#     on the build machine;
#   - tbacq view answers /api/cameras on loopback;
#   - the HALCON XL module, through the XL stand-in host, lists and grabs.
# The root is made once and cached ($TB_OLDLINUX_CACHE, default
# ~/.cache/hAcqTalbrix/debian11-root); the test leaves it as it found it.
# Needs root (chroot, mount) and debootstrap. Exits 77, with the reason, when
# it cannot run here: not root, or the Debian archive cannot be reached.
#   older-linux.sh PACKAGES_DIR
set -euo pipefail
packages=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
fail() { echo "older-linux: $*" >&2; exit 1; }
skip() { echo "older-linux: skipped: $*"; exit 77; }

mirror=${TB_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${TB_OLDLINUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/hAcqTalbrix/debian11-root}
((EUID == 0)) || skip "making and entering the Debian 11 root needs root (chroot)"
command -v debootstrap >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin
command -v debootstrap >/dev/null 2>&1 || fail "debootstrap is missing (scripts/deps.sh oldlinux)"
for archive in "hAcqTalbrix-$version-x64-linux.tar.gz" "hAcqTalbrix-$version-x64-linux-simulator.tar.gz"; do
  [[ -f $packages/$archive ]] || fail "no archive $packages/$archive"
done

mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock 9  # one run at a time uses (or makes) the root

# File systems mounted inside the root (a run that was killed may leave its
# /proc, debootstrap its own) are taken away before the root is touched.
unmount_inside() {
  local target
  awk -v root="$cache/" 'index($2, root) == 1 {print $2}' /proc/mounts | sort -r | while read -r target; do
    umount "$target" 2>/dev/null || umount -l "$target"
  done
}

# ---- the root, made once: minbase with libpng (which the simulated SDK needs)
if [[ ! -f $cache/.tb-ready ]]; then
  unmount_inside
  rm -rf "$cache"
  echo "older-linux: making a Debian 11 root in $cache from $mirror"
  started=$SECONDS
  if ! debootstrap --variant=minbase --include=libpng16-16 bullseye "$cache" "$mirror" >"$cache.log" 2>&1; then
    unmount_inside
    rm -rf "$cache"
    if grep -qiE "Failed getting release file|Couldn't download|Could not resolve|Temporary failure|Connection refused|unable to fetch|Release signed by unknown key|Network is unreachable" "$cache.log"; then
      skip "the Debian archive $mirror cannot be reached: $(grep -iE 'E:|W:' "$cache.log" | tail -1)"
    fi
    fail "debootstrap failed: $(tail -5 "$cache.log")"
  fi
  touch "$cache/.tb-ready"
  echo "older-linux: root made in $((SECONDS - started)) s"
fi
root=$cache
glibc=$(chroot "$root" /usr/bin/ldd --version | sed -n 1p)

# ---- the installation, as the README says; taken away again at the end
halcon=$root/opt/halcon
cleanup() {
  if [[ -n ${view_pid:-} ]]; then kill "$view_pid" 2>/dev/null || true; wait "$view_pid" 2>/dev/null || true; fi
  mountpoint -q "$root/proc" && umount "$root/proc"
  rm -rf "$halcon" "$root/etc/talbrix" "$root/tmp/frames" "$root/tmp/view.txt"
  [[ -n ${host_work:-} ]] && rm -rf "$host_work"
}
trap cleanup EXIT
# Both archives unpacked into DIR, and the example registry file written to
# REGISTRY_FILE with SdkPath SDK_DIR: the simulated cameras' folder as the
# system that runs the tool sees it.
install_release() {  # install_release DIR SDK_DIR REGISTRY_FILE
  mkdir -p "$1" "$(dirname "$3")"
  tar -xzf "$packages/hAcqTalbrix-$version-x64-linux.tar.gz" -C "$1"
  tar -xzf "$packages/hAcqTalbrix-$version-x64-linux-simulator.tar.gz" -C "$1"
  sed "s|^\"SdkPath\"=.*|\"SdkPath\"=\"$2\"|" "$1/examples/talbrix.reg" >"$3"
  grep -qF "\"SdkPath\"=\"$2\"" "$3" || fail "examples/talbrix.reg has no SdkPath line to edit"
}
rm -rf "$halcon" "$root/etc/talbrix" "$root/tmp/frames"
install_release "$halcon" /opt/halcon/simulator/x64-linux "$root/etc/talbrix/registry.reg"
# The loader finds a program's own folder ($ORIGIN) through /proc, as on any
# running system.
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"

inside() {  # inside COMMAND...: runs in the root, in a clean environment
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root HALCONROOT=/opt/halcon "$@"
}
tool=/opt/halcon/simulator/x64-linux/tbacq
module=/opt/halcon/lib/x64-linux/hAcqTalbrix.so
module_xl=/opt/halcon/lib/x64-linux/hAcqTalbrixxl.so

# ---- list
inside "$tool" --module "$module" list >"$root/tmp/list.txt" 2>&1 || fail "tbacq list failed on $glibc: $(cat "$root/tmp/list.txt")"
grep -q '^Cameras available:2' "$root/tmp/list.txt" && grep -q '^TB-U130C' "$root/tmp/list.txt" ||
  fail "tbacq list did not show the simulated cameras: $(cat "$root/tmp/list.txt")"
grep -q "^host library: /opt/halcon/simulator/x64-linux/libhalcon.so" "$root/tmp/list.txt" ||
  fail "tbacq did not run on the simulator's host library: $(cat "$root/tmp/list.txt")"
inside "$tool" list >"$root/tmp/list.txt" 2>&1 || fail "tbacq list without --module failed: $(cat "$root/tmp/list.txt")"
grep -q "^module: $module" "$root/tmp/list.txt" || fail "tbacq did not find the installed module: $(cat "$root/tmp/list.txt")"

# ---- grabs, the same on the build machine, compared byte for byte
grab_args() {  # grab_args KIND OUT
  case "$1" in
    colour) echo "grab --color-space BGR24 --count 2 --out $2" ;;
    gray) echo "grab --color-space Gray --count 2 --out $2" ;;
  esac
}
host_work=$(mktemp -d)
install_release "$host_work/halcon" "$host_work/halcon/simulator/x64-linux" "$host_work/registry.reg"
for kind in colour gray; do
  # shellcheck disable=SC2046
  inside "$tool" --module "$module" $(grab_args $kind /tmp/frames/$kind) >"$root/tmp/grab.txt" 2>&1 ||
    fail "the $kind grab failed on $glibc: $(cat "$root/tmp/grab.txt")"
  # shellcheck disable=SC2046
  TALBRIX_REGISTRY=$host_work/registry.reg "$host_work/halcon/simulator/x64-linux/tbacq" \
    --module "$host_work/halcon/lib/x64-linux/hAcqTalbrix.so" $(grab_args $kind "$host_work/frames/$kind") \
    >"$host_work/grab.txt" 2>&1 || fail "the $kind grab failed on the build machine: $(cat "$host_work/grab.txt")"
  count=$(find "$root/tmp/frames/$kind" -name '*.png' | wc -l)
  ((count == 2)) || fail "$count $kind PNG files instead of 2"
  diff -r "$host_work/frames/$kind" "$root/tmp/frames/$kind" >/dev/null ||
    fail "the $kind frames differ from the build machine's"
done

# ---- the view, asked on loopback (the root shares the machine's network)
token=oldlinux-$RANDOM$RANDOM
# (exec: the process started in the background is the tool itself, so that
# ending it ends the view; the lock stays with this script.)
(exec 9>&- chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root "$tool" --module "$module" \
  view --listen 127.0.0.1:0 --token "$token" >"$root/tmp/view.txt" 2>&1) &
view_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$root/tmp/view.txt" | head -1)
  [[ -n $port ]] && break
  kill -0 "$view_pid" 2>/dev/null || fail "tbacq view ended: $(cat "$root/tmp/view.txt")"
  sleep 0.1
done
[[ -n $port ]] || fail "tbacq view named no address: $(cat "$root/tmp/view.txt")"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/cameras HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nX-Tbacq-Token: %s\r\nConnection: close\r\n\r\n' "$port" "$token" >&3
answer=$(timeout 10 cat <&3 | tr -d '\r')
exec 3<&-
grep -q '^HTTP/1.1 200' <<<"$answer" || fail "/api/cameras did not answer 200: $(head -5 <<<"$answer")"
grep -q 'TB-U130C' <<<"$answer" || fail "/api/cameras did not list the cameras: $answer"
kill "$view_pid" 2>/dev/null || true
wait "$view_pid" 2>/dev/null || true
view_pid=""

# ---- the HALCON XL module through its host: the XL stand-in host, loaded
# first, serves the tool and the module alike
inside env LD_PRELOAD=/opt/halcon/simulator/x64-linux/libhalconxl.so "$tool" --module "$module_xl" list \
  >"$root/tmp/xl.txt" 2>&1 || fail "the XL module did not list on $glibc: $(cat "$root/tmp/xl.txt")"
grep -q '^TB-U130C' "$root/tmp/xl.txt" && grep -q "^host library: .*/libhalconxl.so" "$root/tmp/xl.txt" ||
  fail "the XL module did not run through the XL host: $(cat "$root/tmp/xl.txt")"
inside env LD_PRELOAD=/opt/halcon/simulator/x64-linux/libhalconxl.so "$tool" --module "$module_xl" \
  grab --color-space BGR24 --count 2 >"$root/tmp/xl.txt" 2>&1 || fail "the XL grab failed: $(cat "$root/tmp/xl.txt")"
grep -q '^image: 1280 x 1024, RGB' "$root/tmp/xl.txt" || fail "the XL grab gave no colour frames: $(cat "$root/tmp/xl.txt")"
if grep -q "warning" "$root/tmp/xl.txt"; then fail "the XL run warned: $(cat "$root/tmp/xl.txt")"; fi

echo "older-linux: on $glibc: listed, grabbed colour and gray (byte-equal to the build machine's), /api/cameras" \
  "answered, the XL module listed and grabbed through its host"
