#!/usr/bin/env bash
# Fails when an include in src/ runs upward or sideways in the layer order, when code outside
# platform/linux includes a platform header (X11, xcb, AT-SPI, GLib, libsecret), or when a logic folder
# includes a widget header.
#   app (40) -> feature views (35) -> features (30) -> services (20) -> provider exchanges (15)
#   -> signals, settings (10) -> platform (0)
# A feature's views/ sit above its logic, so the logic never includes them; aiservice/providers sit
# below the service. Only the composition root (app/main.cpp) picks the Linux backends, and the platform
# interfaces never include a backend.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

level_of() {
    case $1 in
        platform | platform/memory | platform/linux) echo 0 ;;
        signals | settings) echo 10 ;;
        aiservice/providers) echo 15 ;;
        aiservice | accessibility | ui) echo 20 ;;
        prompt | autocomplete) echo 30 ;;
        prompt/views | autocomplete/views | settingswindow | onboarding) echo 35 ;;
        app) echo 40 ;;
        *) echo unknown ;;
    esac
}

# The folder an include path or a source file belongs to: its first component, the backend folder, or a
# sub-layer (views/, providers/).
folder_of() {
    case $1 in
        platform/linux/* | platform/memory/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
        prompt/views/* | autocomplete/views/* | aiservice/providers/*) echo "${1%/*}" ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

# Folders whose code is logic only: view models and services that must build without QtWidgets.
is_logic() {
    case $1 in
        platform | platform/memory | signals | settings | aiservice | aiservice/providers | accessibility | prompt | autocomplete) return 0 ;;
        *) return 1 ;;
    esac
}

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    from=$(folder_of "$rel")
    from_level=$(level_of "$from")
    [[ $from_level == unknown ]] && fail "$rel: folder '$from' has no place in the layer order"
    while IFS=: read -r line include; do
        to=$(folder_of "$include")
        [[ -z $to ]] && continue # a sibling header of the same folder
        to_level=$(level_of "$to")
        if [[ $to_level == unknown ]]; then
            fail "$rel:$line: includes \"$include\" from outside the layer order"
        elif [[ $to == platform/linux && $rel != app/main.cpp && $from != platform/linux ]]; then
            fail "$rel:$line: only the composition root and the backends include \"$include\""
        elif [[ $to == platform/memory && $from != platform/memory ]]; then
            fail "$rel:$line: the in-memory backends are for tests: \"$include\""
        elif [[ $from == "$to" ]]; then
            continue
        elif [[ $from == platform/* && $to == platform ]]; then
            continue # a backend implements its interface
        elif ((to_level >= from_level)); then
            fail "$rel:$line: \"$include\" runs upward or sideways ($from, layer $from_level -> $to, layer $to_level)"
        fi
    done < <(awk 'match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/) {
        s = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", s); sub(/"$/, "", s); print FNR ":" s }' "$file")
    if [[ $from != platform/linux ]] && grep -nE '^\s*#\s*include\s*<(X11/|xcb/|xkbcommon/|atspi/|glib|gio/|libsecret/)' "$file" >/dev/null; then
        fail "$rel: platform headers belong in platform/linux"
    fi
    if is_logic "$from" && grep -nE '^\s*#\s*include\s*<(QtWidgets/|Q(Widget|Application|Dialog|MessageBox|Label|PushButton|LineEdit|TextEdit|Layout|[HV]BoxLayout|GridLayout|ScrollArea|AbstractButton|MainWindow|Menu|SystemTrayIcon|StyleOption\w*|Style)>)' "$file" >/dev/null; then
        fail "$rel: a widget header in a logic folder ($from)"
    fi
done < <(find "$src" -name '*.cpp' -print0 -o -name '*.h' -print0)

((failures == 0)) || { echo "$failures include(s) break the layer order" >&2; exit 1; }
echo "Layer order holds."
