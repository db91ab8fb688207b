#!/usr/bin/env bash
# The Windows installer under Wine, as a user and Apps and Features use it:
# cpack makes ruvo-VERSION-win64.msi; installed with its dialogs it shows the
# licence and installs only once it is accepted; msiexec /qn installs it silently
# into Program Files\Ruvo (ruvo.exe, help\, LICENSE.txt, the icon ruvo.ico,
# nothing else) with a Start-menu shortcut Ruvo to the game and an Apps and
# Features entry (name, version, publisher, icon of 16 to 256 pixels, where it
# is installed, its size, uninstall command); run again, it repairs what is
# missing and its last page says so; the installed game starts and ends; the
# entry's uninstall command, run as Apps and Features runs it, ends on a page
# saying Ruvo has been removed, and has removed every file, the shortcut, the
# entry and its icon, and left the saved position in the registry; installed
# anew with its dialogs, its last page says Ruvo is installed.
#
# Usage: wine_msi.sh BUILD_DIR RUVO_EXE SOURCE_DIR WINDOW_TEXTS_EXE
set -euo pipefail

build=$(realpath "${1:?usage: wine_msi.sh BUILD_DIR RUVO_EXE SOURCE_DIR}")
exe=$(realpath "$2")
source_dir=$(realpath "$3")
window_texts=$(realpath "${4:?usage: wine_msi.sh BUILD_DIR RUVO_EXE SOURCE_DIR WINDOW_TEXTS_EXE}")
# The icon of the shortcut and of the entry (tools/ruvo-ico).
icon_source=$source_dir/packaging/windows/ruvo.ico
shots=$build
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# A saved position (the second start position), as the game stores it.
position="0011111102111021302121123122031113213321"

check=wine_msi
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_start

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$scratch/packages" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack could not make the packages: $(tail -5 "$scratch/cpack.log")"
msi=$scratch/packages/ruvo-$version-win64.msi
[[ -f $msi ]] || fail "cpack made no ruvo-$version-win64.msi beside the zip: $(ls "$scratch/packages")"

# The licence dialog: shown before the installation runs, unless Ruvo is
# installed already, with the licence's text; Install waits for the box.
msiinfo export "$msi" InstallUISequence | tr -d '\r' | grep -q -P '^LicenseDlg\tNOT Installed\t1100$' ||
    fail "the installer shows no licence dialog before it installs"
msiinfo export "$msi" Control | tr -d '\r' | grep -P '^LicenseDlg\tLicenseText\tScrollableText\t' |
    grep -q "Permission is hereby granted" || fail "the licence dialog does not hold the MIT licence"
msiinfo export "$msi" ControlCondition | tr -d '\r' |
    grep -q -P '^LicenseDlg\tInstall\tDisable\tLicenseAccepted <> "1"$' ||
    fail "Install is not disabled until the licence is accepted"

folder="$WINEPREFIX/drive_c/Program Files/Ruvo"

# An installation with its dialogs, from the keyboard: Install does nothing
# until the licence is accepted; then the last page's Finish ends it.
say "installing with the dialogs: the licence first"
(cd "$scratch/packages" && exec wine msiexec /i "$(basename "$msi")") >"$scratch/setup.log" 2>&1 &
setup_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Ruvo Setup$' 2>/dev/null | head -n1) || true
[[ -n $window ]] || fail "no window Ruvo Setup appeared within 60 s"
# Found by its name, the window may not be mapped yet (the focus request then
# fails): wine_focus asks again until the focus stays.
wine_focus "$window" || fail "could not give Ruvo Setup the keyboard focus"
# The dialog takes keys once it is drawn: more than the colours of an empty frame.
setup_picture() { import -window "$window" rgb:- 2>/dev/null | md5sum; }
deadline=$((SECONDS + 60))
until (($(import -window "$window" -format '%k' info: 2>/dev/null || echo 0) > 2)); do
    ((SECONDS < deadline)) || fail "Ruvo Setup drew no dialog within 60 s"
    sleep 0.1
done
# Install is greyed until the licence is accepted: Alt+I does nothing. The
# dialog takes its keys in turn, so once Alt+A that follows has ticked the
# box, Alt+I has had its turn.
before=$(setup_picture)
xdotool key alt+i key alt+a
deadline=$((SECONDS + 30))
while [[ $(setup_picture) == "$before" ]]; do
    ((SECONDS < deadline)) || fail "Alt+A did not tick the licence's box within 30 s"
    sleep 0.1
done
# Had Install gone ahead, the licence's page would have closed.
kill -0 "$setup_pid" 2>/dev/null && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && [[ ! -e $folder ]] ||
    fail "Install went ahead with the licence not accepted"
xdotool key alt+i
deadline=$((SECONDS + 60))
until [[ -e $folder/ruvo.exe ]]; do
    ((SECONDS < deadline)) || fail "the licence accepted, Install did not install within 60 s"
    sleep 0.5
done
# The last page, with Finish, is a window of its own: Return goes to it once
# it is shown and has the focus.
timeout 200 wine "$window_texts" "Ruvo Setup" Finish 180 --no-press >/dev/null 2>&1 ||
    fail "the installation showed no last page with Finish within 180 s"
window=$(xdotool search --onlyvisible --name '^Ruvo Setup$' 2>/dev/null | head -n1) || true
[[ -n $window ]] || fail "the last page, Ruvo Setup, has no visible window"
wine_focus "$window" || fail "could not give the last page the keyboard focus"
xdotool key Return
deadline=$((SECONDS + 60))
while kill -0 "$setup_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "Finish on the last page did not end the installation"
    sleep 0.5
done
wait "$setup_pid" || fail "the installation with its dialogs ended with code $?"
(cd "$scratch/packages" && timeout 300 wine msiexec /x "$(basename "$msi")" /qn) || fail "msiexec /x /qn failed"
[[ ! -e $folder ]] || fail "msiexec /x left Program Files\\Ruvo behind"
window=""

say "installing $(basename "$msi") silently"
(cd "$scratch/packages" && timeout 300 wine msiexec /i "$(basename "$msi")" /qn) ||
    fail "msiexec /i /qn failed"

[[ -d $folder ]] || fail "nothing was installed in Program Files\\Ruvo"
expected=$( (echo ruvo.exe; echo LICENSE.txt; echo ruvo.ico; cd "$source_dir/help" && ls -- *.html *.png | sed 's|^|help/|') | sort)
installed=$(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
[[ $installed == "$expected" ]] || fail "Program Files\\Ruvo holds $(echo $installed), not $(echo $expected)"
cmp -s "$folder/ruvo.exe" "$exe" || fail "the installed ruvo.exe is not the build's"
cmp -s "$folder/LICENSE.txt" "$source_dir/LICENSE" || fail "the installed LICENSE.txt is not LICENSE"
cmp -s "$folder/ruvo.ico" "$icon_source" || fail "the installed ruvo.ico is not packaging/windows/ruvo.ico"
for page in "$source_dir"/help/*.html "$source_dir"/help/*.png; do
    cmp -s "$page" "$folder/help/$(basename "$page")" || fail "the installed help/$(basename "$page") differs"
done

shortcuts=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -name '*.lnk')
[[ $(basename "${shortcuts:-none}") == Ruvo.lnk && $(wc -l <<<"$shortcuts") == 1 ]] ||
    fail "the Start menu has not one shortcut Ruvo but: ${shortcuts:-none}"
grep -a -q 'Program Files\\Ruvo\\ruvo.exe' "$shortcuts" || fail "the shortcut Ruvo does not start Program Files\\Ruvo\\ruvo.exe"

# The entry in Apps and Features.
timeout 30 wine reg query "$uninstall_root" /s 2>/dev/null | tr -d '\r' >"$scratch/uninstall.txt"
entry=$(awk '/^HKEY/ { key = $0 } $1 == "DisplayName" && $3 == "Ruvo" { print key }' "$scratch/uninstall.txt")
[[ -n $entry ]] || fail "Apps and Features has no entry named Ruvo"
value() { awk -v key="$entry" -v name="$1" '/^HKEY/ { inside = ($0 == key) }
    inside && $1 == name { sub(/^[ ]*[^ ]+[ ]+[^ ]+[ ]+/, ""); print }' "$scratch/uninstall.txt"; }
[[ $(value DisplayVersion) == "$version" ]] || fail "the entry's version is '$(value DisplayVersion)', not $version"
[[ $(value Publisher) == "the Ruvo developers" ]] || fail "the entry's publisher is '$(value Publisher)'"
product=${entry##*\\}
[[ $(value UninstallString) == "MsiExec.exe /X$product" ]] ||
    fail "the entry's uninstall command is '$(value UninstallString)', not MsiExec.exe /X$product"
# Windows Installer keeps the product's icon (ARPPRODUCTICON) for the entry.
packed=$(timeout 30 wine reg query 'HKCR\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } $1 == "ProductName" && $3 == "Ruvo" { print key }')
icon=$(timeout 30 wine reg query "$packed" /v ProductIcon 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_[A-Z_]* *//p')
[[ -n $icon ]] || fail "the installed product has no icon for Apps and Features"
icon_file=$(winepath -u "$icon" 2>/dev/null)
cmp -s "$icon_file" "$icon_source" || fail "the entry's icon $icon is not packaging/windows/ruvo.ico"
# The icon holds every size from 16 to 256 pixels that Windows shows most,
# each image as large as its entry in the directory says.
sizes=$(python3 - "$icon_file" <<'ICON'
import struct, sys
data = open(sys.argv[1], "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", data)
assert reserved == 0 and kind == 1, "not an icon file"
sizes = []
for i in range(count):
    width, height, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
    width, height = width or 256, height or 256
    image = data[offset:offset + length]
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        actual = struct.unpack(">II", image[16:24])
    else:
        w, h = struct.unpack_from("<ii", image, 4)
        actual = (w, h // 2)
    assert actual == (width, height), f"an entry of {width} x {height} holds an image of {actual}"
    sizes.append(width)
print(" ".join(map(str, sorted(sizes))))
ICON
) || fail "the entry's icon $icon is not a sound icon file"
for size in 16 24 32 48 256; do
    [[ " $sizes " == *" $size "* ]] || fail "the entry's icon has the sizes $sizes, not $size"
done
[[ ${sizes%% *} == 16 && ${sizes##* } == 256 ]] || fail "the entry's icon has the sizes $sizes, not 16 to 256"
# Where the game is, and how much room it takes (in KiB, each file rounded up).
location=$(value InstallLocation)
[[ $location == *\\ && $(realpath "$(winepath -u "$location" 2>/dev/null)") == "$(realpath "$folder")" ]] ||
    fail "the entry's InstallLocation is '$location', not Program Files\\Ruvo"
kib=0
while IFS= read -r bytes; do kib=$((kib + (bytes + 1023) / 1024)); done < <(find "$folder" -type f -printf '%s\n')
estimated=$(value EstimatedSize)
[[ $estimated == 0x* ]] && (($estimated == kib)) ||
    fail "the entry's EstimatedSize is '$estimated', not the $kib KiB of the installed files"
say "installed: $(echo $installed), shortcut Ruvo.lnk, entry $product in $location, $kib KiB, icon of $sizes pixels"

# page [--press=BUTTON]... COMMAND...: runs the installer's command with its
# dialogs in the background, presses each BUTTON (or check box) once it is
# shown and enabled, reads the last page once it shows, presses Finish and
# waits for the installer to end; the page's texts are in $scratch/page.txt.
page() {
    local presses=() button
    while [[ $1 == --press=* ]]; do
        presses+=("${1#--press=}")
        shift
    done
    (cd "$scratch/packages" && exec wine "$@") >"$scratch/page.log" 2>&1 &
    local pid=$!
    for button in "${presses[@]}"; do
        timeout 200 wine "$window_texts" "Ruvo Setup" "$button" 180 >/dev/null 2>&1 ||
            fail "$* showed no '$button' to press within 180 s"
    done
    timeout 200 wine "$window_texts" "Ruvo Setup" Finish 180 >"$scratch/page.txt" 2>/dev/null ||
        fail "$* showed no last page with Finish within 180 s"
    tr -d '\r' <"$scratch/page.txt" >"$scratch/page.tmp" && mv "$scratch/page.tmp" "$scratch/page.txt"
    local deadline=$((SECONDS + 120))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "$* did not end within 120 s of Finish"
        sleep 0.2
    done
    wait "$pid" || fail "$* ended with code $?"
}
# said WHAT: the last page's heading says Ruvo is WHAT (installed, has been
# repaired, has been removed), and no other heading shows.
said() {
    local what
    for what in "is installed" "has been repaired" "has been removed"; do
        if [[ $what == "$1" ]]; then
            grep -qxF "Ruvo $version $what" "$scratch/page.txt" ||
                fail "the last page does not say 'Ruvo $version $what': $(tr '\n' '|' <"$scratch/page.txt")"
        else
            ! grep -qxF "Ruvo $version $what" "$scratch/page.txt" ||
                fail "the last page says 'Ruvo $version $what': $(tr '\n' '|' <"$scratch/page.txt")"
        fi
    done
}

# Run again with its dialogs, the installer repairs the installation.
say "repairing: the installer run again with its dialogs"
rm "$folder/ruvo.ico" "$folder/help/ruvo.de.html"
page msiexec /i "$(basename "$msi")"
said "has been repaired"
cmp -s "$folder/ruvo.ico" "$icon_source" && cmp -s "$folder/help/ruvo.de.html" "$source_dir/help/ruvo.de.html" ||
    fail "the repair did not put back ruvo.ico and help/ruvo.de.html"

# The installed game starts (with a saved position to load) and ends.
timeout 30 wine reg add 'HKCR\Ruvo\Stellung' /ve /d "$position" /f >/dev/null 2>&1 ||
    fail "could not store a position"
wine_window "$folder/ruvo.exe"
wine_exit

say "uninstalling through the entry's command, as Apps and Features runs it"
# shellcheck disable=SC2046 # the command and its argument, as Windows splits it
page $(value UninstallString)
said "has been removed"
[[ ! -e $folder ]] || fail "Program Files\\Ruvo is still there: $(cd "$folder" && find . | tr '\n' ' ')"
[[ ! -e $shortcuts ]] || fail "the shortcut Ruvo is still in the Start menu"
[[ ! -e $icon_file ]] || fail "the entry's icon $icon is still there"
! timeout 30 wine reg query "$entry" >/dev/null 2>&1 || fail "Apps and Features still lists Ruvo"
stored=$(timeout 30 wine reg query 'HKCR\Ruvo\Stellung' /ve 2>/dev/null | tr -d '\r' |
    awk '{ for (i = 1; i < NF; i++) if ($i == "REG_SZ") print $(i + 1) }')
[[ $stored == "$position" ]] || fail "uninstalling took the saved position ('$stored') with it"
say "uninstalled: no file, shortcut or entry left; the saved position stays"

# Installed anew with its dialogs, the licence accepted: the last page says
# it is installed.
say "installing again with the dialogs"
page --press="I accept the terms of the licence" --press=Install msiexec /i "$(basename "$msi")"
said "is installed"
[[ -f $folder/ruvo.exe ]] || fail "the installation with its dialogs installed no ruvo.exe"
(cd "$scratch/packages" && timeout 300 wine msiexec /x "$(basename "$msi")" /qn) || fail "msiexec /x /qn failed"
[[ ! -e $folder ]] || fail "msiexec /x left Program Files\\Ruvo behind"
say "installed and removed again: the last page said so"
