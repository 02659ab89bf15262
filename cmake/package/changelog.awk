# Debian's changelog of this native package, from CHANGELOG.md: the section of VERSION and
# each older one an entry, newest first, dated by its heading ("## [0.1.0] - 2026-12-21").
# A section's "### Added" is an item with the bullets under it; a paragraph is an item of
# its own. Lines are wrapped to 78 columns (lintian warns from 80).
#   awk -v package=NAME -v version=VERSION -v maintainer='NAME <ADDRESS>' -f changelog.awk CHANGELOG.md
function weekday(y, m, d,    t) {  # 0 is Sunday (Sakamoto's method)
    split("0 3 2 5 0 3 5 1 4 6 2 4", t, " ")
    if (m < 3) y--
    return (y + int(y / 4) - int(y / 100) + int(y / 400) + t[m] + d) % 7
}
function flush(    n, words, i, line, on_line) {
    if (text == "") return
    n = split(text, words, " ")
    line = first
    on_line = 0
    for (i = 1; i <= n; i++) {
        if (on_line && length(line) + 1 + length(words[i]) > 78) {
            print line
            line = rest
            on_line = 0
        }
        line = line (on_line ? " " : "") words[i]
        on_line++
    }
    print line
    text = ""
}
function item(start, next_lines, words) {
    flush()
    first = start
    rest = next_lines
    text = words
}
function close_entry() {
    flush()
    if (!open) return
    printf "\n -- %s  %s\n", maintainer, date
    open = 0
}
/^## \[/ {
    close_entry()
    name = substr($0, 5, index($0, "]") - 5)
    if (name == version) started = 1
    if (!started) next
    if (!match($0, /[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]/)) {
        print "CHANGELOG.md: the section of " name " has no date" >"/dev/stderr"
        failed = 1
        exit 1
    }
    split(substr($0, RSTART, RLENGTH), ymd, "-")
    split("Sun Mon Tue Wed Thu Fri Sat", days, " ")
    split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", months, " ")
    date = sprintf("%s, %02d %s %04d 00:00:00 +0000", days[weekday(ymd[1] + 0, ymd[2] + 0, ymd[3] + 0) + 1],
                   ymd[3], months[ymd[2] + 0], ymd[1])
    printf "%s%s (%s) unstable; urgency=medium\n\n", entries++ ? "\n" : "", package, name
    open = 1
    next
}
!open { next }
/^### / { flush(); print "  * " substr($0, 5) ":"; next }
/^- / { item("    - ", "      ", substr($0, 3)); next }
/^$/ { flush(); next }
text != "" { text = text " " $0; next }
{ item("  * ", "    ", $0) }
END {
    if (failed) exit 1
    if (!started) {
        print "CHANGELOG.md has no section for " version >"/dev/stderr"
        exit 1
    }
    close_entry()
}
