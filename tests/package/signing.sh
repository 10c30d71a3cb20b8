#!/usr/bin/env bash
# Signing of the Windows release: the packages made without a certificate carry
# no signature; ./scripts/package with a certificate (a throwaway one made
# here, self-signed for code signing) signs every DLL and program of the zips,
# the uninstaller and the setup, and each signature verifies against that
# certificate (osslsigncode). Leaves the signed Windows packages in
# PACKAGES_DIR.
#   signing.sh PACKAGES_DIR
set -euo pipefail
packages=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
stage=$source_dir/build/windows/installer
fail() { echo "signing: $*" >&2; exit 1; }
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/deps.sh windows)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files of the Windows release that Windows checks signatures of.
signed_files() {  # signed_files DIR: unpacks the release into DIR, lists its files
  rm -rf "$1" && mkdir -p "$1"
  for kind in "" -simulator; do unzip -q -o "$packages/hAcqTalbrix-$version-x64-win64$kind.zip" -d "$1"; done
  cp "$packages/hAcqTalbrix-$version-x64-win64-setup.exe" "$stage/uninstall-hAcqTalbrix.exe" "$stage/remover.exe" "$1/"
  (cd "$1" && find . -type f \( -name '*.dll' -o -name '*.exe' \) | sed 's|^\./||' | sort)
}

# ---- unsigned, as made without a certificate
signed_files "$work/unsigned" >"$work/files.txt"
(($(wc -l <"$work/files.txt") >= 9)) || fail "only $(wc -l <"$work/files.txt") Windows files: $(cat "$work/files.txt")"
while read -r file; do
  if osslsigncode verify -in "$work/unsigned/$file" >"$work/verify.txt" 2>&1; then
    fail "$file is signed although no certificate was given"
  fi
done <"$work/files.txt"

# ---- a throwaway certificate for code signing
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=hAcqTalbrix test signing/O=Talbrix" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl cannot make a certificate"
TB_SIGN_CERT=$work/cert.pem TB_SIGN_KEY=$work/key.pem "$source_dir/scripts/package" windows >"$work/package.txt" 2>&1 ||
  fail "./scripts/package windows with a certificate failed: $(tail -20 "$work/package.txt")"

signed_files "$work/signed" | diff "$work/files.txt" - >/dev/null || fail "signing changed the set of files"
while read -r file; do
  osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed/$file" >"$work/verify.txt" 2>&1 ||
    fail "$file: the signature does not verify: $(cat "$work/verify.txt")"
  grep -q "Signature verification: ok" "$work/verify.txt" || fail "$file: $(cat "$work/verify.txt")"
  grep -q "hAcqTalbrix test signing" "$work/verify.txt" || fail "$file is not signed with the given certificate"
done <"$work/files.txt"
echo "signing: $(wc -l <"$work/files.txt") Windows files unsigned without a certificate, signed and verified with one"
