#!/usr/bin/env bash
# Checks the Windows build's help under Wine, with a stand-in browser that
# records what it is asked to open: Help... in the help menu opens
# help\ruvo.en.html beside ruvo.exe in English (locale C) and
# help\ruvo.de.html in German (de_DE.UTF-8), F1 opens the English page as
# Help... does, and the game goes on taking commands (Exit from its menu ends
# it with code 0). A copy of ruvo.exe
# without its help folder reports the missing page in a box instead, opens no
# browser, and ends normally once the box is closed.
#
# Usage: wine_help.sh RUVO_EXE [DIRECTORY_FOR_THE_SCREENSHOT]
set -euo pipefail

exe=$(realpath "${1:?usage: wine_help.sh RUVO_EXE [SCREENSHOT_DIRECTORY]}")
shots=$(realpath "${2:-$(dirname "$exe")}")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for language in en de; do
    page=$(dirname "$exe")/help/ruvo.$language.html
    [[ -f $page ]] || { echo "wine_help: $page is missing; build the help beside the executable" >&2; exit 1; }
done

check=wine_help
# shellcheck source=wine_env.sh
source "$root/tests/windows/wine_env.sh"
wine_start

# Wine hands the pages it opens to the browsers listed in its registry.
opened=$scratch/opened
cat >"$scratch/browser" <<EOF_BROWSER
#!/bin/sh
printf '%s\n' "\$@" >>"$opened"
EOF_BROWSER
chmod +x "$scratch/browser"
timeout 60 wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$scratch/browser" /f \
    >/dev/null 2>&1 || fail "could not name the stand-in browser in Wine's registry"
# Windows maps .html to its browser; in this prefix Wine's HTML engine, which
# would register the extension, is turned off.
timeout 60 wine reg add 'HKCR\.html' /ve /t REG_SZ /d htmlfile /f >/dev/null 2>&1 ||
    fail "could not register .html in Wine's registry"

# The pages the browser was asked for, as paths: file URLs decoded.
opened_paths() {
    [[ -f $opened ]] || return 0
    sed -e 's|^file://||' "$opened" | python3 -c 'import sys, urllib.parse; [print(urllib.parse.unquote(l.rstrip("\n"))) for l in sys.stdin]'
}

# language  locale  help pop-up (- for a key)  help item (or key)  game pop-up  exit item
while read -r language locale popup item game_menu exit_item; do
    page=$(dirname "$exe")/help/ruvo.$language.html
    rm -f "$opened"
    wine_window "$exe" "$locale"
    if [[ $popup == - ]]; then
        xdotool key "$item"
    else
        wine_menu "$popup" "$item"
    fi
    deadline=$((SECONDS + 30))
    until [[ -s $opened ]]; do
        ((SECONDS < deadline)) || fail "[$language] Help... opened no browser within 30 s"
        kill -0 "$ruvo_pid" 2>/dev/null || fail "[$language] ruvo.exe ended after Help..."
        sleep 0.2
    done
    wine_focus "$window" || fail "[$language] the game's window cannot take the focus after Help..."
    wine_exit "$game_menu" "$exit_item"
    # Every process Wine started has ended, a second browser among them.
    timeout 60 wineserver -w || fail "[$language] Wine's processes did not end within 60 s"
    asked=$(opened_paths)
    say "[$language] the browser was asked to open: $asked"
    [[ $(printf '%s\n' "$asked" | grep -c .) -eq 1 ]] || fail "[$language] the browser was started more than once: $asked"
    [[ $(realpath -m "$asked") == "$(realpath "$page")" ]] || fail "[$language] the browser got $asked, not $page"
done <<'EOF_TABLE'
en C question h g e
de de_DE.UTF-8 h h s e
en C - F1 g e
EOF_TABLE

# Without the help folder: a box says which page is missing.
lonely=$scratch/lonely
mkdir -p "$lonely"
cp "$exe" "$lonely/ruvo.exe"
rm -f "$opened"
wine_window "$lonely/ruvo.exe"
wine_menu question h
box=$(timeout 30 xdotool search --sync --name '^Help$' 2>/dev/null | head -n1) || true
[[ -n $box ]] || fail "no box titled Help reported the missing page"
say "the missing page is reported in a box"
wine_focus "$box" || fail "the box cannot take the focus"
xdotool key Return
deadline=$((SECONDS + 10))
while xdotool search --onlyvisible --name '^Help$' >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "Enter did not close the box"
    sleep 0.2
done
[[ ! -s $opened ]] || fail "a browser was started for a missing page: $(opened_paths)"
wine_focus "$window" || fail "the game's window cannot take the focus after the box"
wine_exit
say "passed"
