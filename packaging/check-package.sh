#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the current build and checks it as users get it: lintian finds
# no error and no warning; unpacked, the programs run and every file the desktop, man and the
# programs look for is in place; Depends names every library the programs load.
# Usage: check-package.sh CPACK BUILD_DIR SOURCE_DIR APP_ID WORK_DIR
set -euo pipefail
cpack=$1 build=$2 source=$3 app_id=$4 work=$5

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
debs=("$work"/cpack/pelorin_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: cpack made no pelorin_*.deb" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: $(basename "$deb"), Depends: $depends"

# lintian: errors and warnings fail, the rest is shown.
lintian_out=$(lintian --display-info "$deb" 2>&1 || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
if grep -q '^[EW]: ' <<<"$lintian_out"; then
    fail "lintian reports errors or warnings"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

# Files in place.
need() {
    [ -s "$root/$1" ] || fail "missing or empty in the package: /$1"
}
for program in pelorin pelorin-search pelorin-sim; do
    need "usr/bin/$program"
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
    need "usr/share/man/man1/$program.1.gz"
done
need usr/lib/pelorin/pelorin-search-window
[ -x "$root/usr/lib/pelorin/pelorin-search-window" ] || fail "the detail-search window's program is not executable"
for file in config.cst config.ini; do
    need "usr/share/pelorin/$file"
done
for page in "$source"/res/help/*.html; do
    need "usr/share/pelorin/help/$(basename "$page")"
done
need usr/share/doc/pelorin/copyright
need usr/share/doc/pelorin/changelog.gz
desktop=usr/share/applications/$app_id.desktop
metainfo=usr/share/metainfo/$app_id.metainfo.xml
need "$desktop"
need "$metainfo"

# The desktop entry starts a packed program with a packed icon.
if [ -f "$root/$desktop" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$root/$desktop")
    icon=$(sed -n 's/^Icon=//p' "$root/$desktop")
    [ -x "$root/usr/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which is not in /usr/bin"
    compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
        fail "the desktop entry's icon '$icon' is not in the hicolor theme"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$root/$desktop" || fail "desktop-file-validate $desktop"
    fi
fi

# The metadata names the desktop entry and the packed version.
if [ -f "$root/$metainfo" ]; then
    grep -q "<id>$app_id</id>" "$root/$metainfo" || fail "the metainfo's <id> is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    grep -q "<release version=\"$version\"" "$root/$metainfo" || fail "the metainfo has no release $version"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$root/$metainfo" >"$work/appstream.log" 2>&1 ||
            { cat "$work/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }
    fi
fi

# The manual pages render without a warning.
for program in pelorin pelorin-search pelorin-sim; do
    page=$root/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || continue
    gzip -t "$page" || fail "$program.1.gz is not a sound gzip file"
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/$program.txt") ||
            fail "man cannot render $program.1.gz"
        [ -z "$warnings" ] || fail "man warns about $program.1.gz: $warnings"
        grep -q "^FILES\|^EXAMPLES" "$work/$program.txt" || fail "$program.1.gz has no FILES or EXAMPLES"
    fi
done

# The packed (stripped) programs run without a display.
if [ -x "$root/usr/bin/pelorin" ]; then
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/pelorin" --version 2>&1) ||
        fail "pelorin --version failed: $answer"
    [ "$answer" = "pelorin $version" ] || fail "pelorin --version says '$answer', the package is $version"
fi
for program in pelorin-search pelorin-sim; do
    [ -x "$root/usr/bin/$program" ] || continue
    env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --help >"$work/$program.help" 2>&1 ||
        fail "$program --help failed: $(cat "$work/$program.help")"
done

# Depends names the package of every library a program links and what the programs load at run
# time: Qt's own translations.
depends_names=" $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends" | tr -s ' ') "
required=(qt6-translations-l10n)
owner() {
    local path=$1 other
    case $path in
    /usr/*) other=${path#/usr} ;;
    *) other=/usr$path ;;
    esac
    dpkg -S "$path" 2>/dev/null || dpkg -S "$other" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null
}
for program in "$root"/usr/bin/* "$root"/usr/lib/pelorin/*; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    for soname in $needed; do
        # ldd names most libraries "soname => path", the dynamic loader by its path alone.
        path=$(ldd "$program" | awk -v n="$soname" '$1 == n { print $3 } $1 ~ /^\// && substr($1, length($1) - length(n)) == "/" n { print $1 }')
        [ -n "$path" ] || { fail "$(basename "$program") needs $soname, which is not installed"; continue; }
        package=$(owner "$path" | head -n1 | cut -d: -f1)
        [ -n "$package" ] || { fail "no installed package holds $path"; continue; }
        required+=("$package")
    done
done
for package in $(printf '%s\n' "${required[@]}" | sort -u); do
    [[ $depends_names == *" $package "* ]] || fail "Depends does not name $package"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures package check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
