#!/usr/bin/env bash
# Fetches Debian's own LuaJIT source package for this release, which the build compiles (static,
# with the compiled-loop hook check; cmake/luajit.cmake). It lives outside the work tree, once per
# machine, and the build looks for it in the same place. Adds a deb-src entry for this release
# when apt has none. Safe to run again.
set -euo pipefail

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_updated=""
apt_update() {
  [ -n "$apt_updated" ] && return 0
  $SUDO apt-get update -qq || return 1
  apt_updated=1
}

LUAJIT_SRC="${KESTRIN_LUAJIT_SRC:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrin/luajit-src}"
[ -f "$LUAJIT_SRC/src/luajit.h" ] && [ -f "$LUAJIT_SRC/src/Makefile" ] && exit 0

fail() {
  echo "install-deps: cannot fetch the LuaJIT source package: $*" >&2
  echo "install-deps: the build needs it in $LUAJIT_SRC (Debian's 'apt-get source luajit')." >&2
  exit 1
}

. /etc/os-release
CODENAME="${VERSION_CODENAME:-}"
[ -n "$CODENAME" ] || fail "no VERSION_CODENAME in /etc/os-release"

# True when apt already has a deb-src entry for this release.
has_deb_src() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -Eq "^[[:space:]]*deb-src[[:space:]].*[[:space:]]$CODENAME(-[a-z]+)?[[:space:]]" "$f" && return 0
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v c="$CODENAME" '
      /^[[:space:]]*$/ { if (src && suite && on) found = 1; src = suite = 0; on = 1; next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb-src") src = 1 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == c || index($i, c "-") == 1) suite = 1 }
      tolower($1) == "enabled:" && tolower($2) == "no" { on = 0 }
      END { if (src && suite && on) found = 1; exit found ? 0 : 1 }' "$f" && return 0
  done
  return 1
}

# The deb-src twins of this release's enabled deb entries, in deb822 form.
deb_src_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v c="$CODENAME" '
      function flush() {
        if (deb && suite && on && body != "") printf "Types: deb-src\n%s\n\n", body
        deb = suite = 0; on = 1; body = ""
      }
      BEGIN { on = 1 }
      /^#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1; next }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == c || index($i, c "-") == 1) suite = 1 }
      tolower($1) == "enabled:" { if (tolower($2) == "no") on = 0; next }
      { body = body (body == "" ? "" : "\n") $0 }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # One-line form: "deb [options] URI suite components..."
    awk -v c="$CODENAME" '
      $1 != "deb" { next }
      {
        i = 2; opts = ""
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
        uri = $i; suite = $(i + 1)
        if (suite != c && index(suite, c "-") != 1) next
        comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
        signed = ""
        if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n", uri, suite, comps
        if (signed != "") printf "Signed-By: %s\n", signed
        printf "\n"
      }' "$f"
  done
}

if ! has_deb_src; then
  entries="$(deb_src_entries)"
  [ -n "$entries" ] || fail "apt has no deb entry for $CODENAME to add a deb-src twin to"
  printf '# Added by kestrin scripts/install-deps.sh: the build compiles LuaJIT from source.\n%s\n' "$entries" \
    | $SUDO tee /etc/apt/sources.list.d/kestrin-deb-src.sources >/dev/null
  apt_updated=""
fi
if ! apt-cache showsrc luajit 2>/dev/null | grep -q '^Package: luajit'; then
  apt_update || fail "apt-get update failed"
fi
apt-cache showsrc luajit 2>/dev/null | grep -q '^Package: luajit' || fail "apt knows no source package 'luajit'"

parent="$(dirname "$LUAJIT_SRC")"
mkdir -p "$parent"
work="$(mktemp -d "$parent/luajit-fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
(cd "$work" && apt-get source -qq "${sandbox[@]}" luajit >/dev/null) || fail "'apt-get source luajit' failed"
tree="$(find "$work" -mindepth 2 -maxdepth 3 -path '*/src/luajit.h' -printf '%h\n' | head -n 1)"
[ -n "$tree" ] || fail "the fetched package has no src/luajit.h"
rm -rf "$LUAJIT_SRC"
# -T: should another run have put a tree there meanwhile, never nest this one inside it.
mv -T "$(dirname "$tree")" "$LUAJIT_SRC" 2>/dev/null || [ -f "$LUAJIT_SRC/src/luajit.h" ] \
  || fail "could not move the source to $LUAJIT_SRC"
touch "$LUAJIT_SRC/.kestrin-fetched"
echo "install-deps: LuaJIT source in $LUAJIT_SRC"
