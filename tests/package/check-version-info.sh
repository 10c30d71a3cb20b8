#!/usr/bin/env bash
# The version resource (what Windows shows as a file's properties) of every
# program and interface file of the Windows release, read from the files' own
# PE resources (pe_version_info.py): product, file and product version, the
# company, a copyright line as a company writes it, the file's own name.
#   check-version-info.sh PACKAGES_DIR [INSTALLER_STAGE]
# INSTALLER_STAGE (default build/windows/installer) holds uninstall-hAcqTalbrix.exe
# as the setup carries it.
set -euo pipefail
packages=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
stage=${2:-$source_dir/build/windows/installer}
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
company=Talbrix
failures=0
fail() { echo "check-version-info: $*" >&2; failures=$((failures + 1)); }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
for kind in "" -simulator; do
  unzip -q -o "$packages/hAcqTalbrix-$version-x64-win64$kind.zip" -d "$unpacked"
done
setup=hAcqTalbrix-$version-x64-win64-setup.exe
cp "$packages/$setup" "$unpacked/"
cp "$stage/uninstall-hAcqTalbrix.exe" "$unpacked/" 2>/dev/null || fail "no uninstall-hAcqTalbrix.exe in $stage"

for file in bin/x64-win64/hAcqTalbrix.dll bin/x64-win64/hAcqTalbrixxl.dll simulator/x64-win64/tbacq.exe \
  uninstall-hAcqTalbrix.exe "$setup"; do
  [[ -f $unpacked/$file ]] || { fail "no $file"; continue; }
  if ! info=$(python3 "$here/pe_version_info.py" "$unpacked/$file" 2>&1); then
    fail "$file has no version resource: $info"
    continue
  fi
  field() { sed -n "s/^$1=//p" <<<"$info"; }
  [[ $(field ProductName) == hAcqTalbrix ]] || fail "$file: ProductName is '$(field ProductName)'"
  [[ $(field ProductVersion) == "$version" ]] || fail "$file: ProductVersion is '$(field ProductVersion)'"
  [[ $(field FileVersion) == "$version" ]] || fail "$file: FileVersion is '$(field FileVersion)'"
  [[ $(field CompanyName) == "$company" ]] || fail "$file: CompanyName is '$(field CompanyName)'"
  [[ $(field LegalCopyright) =~ ^Copyright\ ©\ 20[0-9][0-9]\ $company\.\ All\ rights\ reserved\.$ ]] ||
    fail "$file: LegalCopyright is '$(field LegalCopyright)'"
  [[ $(field OriginalFilename) == "$(basename "$file")" ]] || fail "$file: OriginalFilename is '$(field OriginalFilename)'"
  [[ -n $(field FileDescription) ]] || fail "$file: no FileDescription"
done

if ((failures)); then
  echo "check-version-info: $failures failure(s)" >&2
  exit 1
fi
echo "check-version-info: both interface DLLs, tbacq.exe, the uninstaller and the setup name product, version," \
  "company and copyright"
