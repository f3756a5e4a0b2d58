#include "update/upgrader.h"

namespace tess {

namespace {
// The release replaces the program file by rename, so a crash half-way never
// leaves a truncated program; the downloaded file and this script go afterwards.
// The third argument (the name on the server) is not needed here.
constexpr const char* kScript = R"SH(#!/bin/sh
# Puts a downloaded release in place of the program once the program has ended.
prog=$1
new=$2
[ -n "$prog" ] && [ -f "$new" ] || exit 2
case $prog in
*/*) exit 2 ;;
esac
parent=$PPID
program=$(readlink -f -- "./$prog")
tries=0
# Wait while the program that started us still runs (when it ended first we
# were handed to another parent, which is not the program).
while [ "$(readlink -- "/proc/$parent/exe")" = "$program" ] && [ "$tries" -lt 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
tmp="./.$prog.upgrade.$$"
if cp -f -- "$new" "$tmp" && chmod 755 -- "$tmp" && mv -f -- "$tmp" "./$prog"; then
    status=0
else
    rm -f -- "$tmp"
    status=1
fi
rm -f -- "$new" "$0"
rmdir -- "$(dirname -- "$new")" 2>/dev/null
exit "$status"
)SH";
} // namespace

const std::string& DefaultUpgraderScript() {
    static const std::string script(kScript);
    return script;
}

} // namespace tess
