# Debian's machine-readable copyright file from LICENSE: its copyright line, and its text
# as the licence's. LICENSE is the MIT licence, which that format calls Expat; another
# licence there stops the build, since this file would name it wrongly.
#   awk -f copyright.awk LICENSE
NR == 1 {
    if ($0 != "MIT License") {
        print "LICENSE: not the MIT licence this copyright file names (Expat)" >"/dev/stderr"
        failed = 1
        exit 1
    }
    next
}
!copyright && /^Copyright / {
    copyright = $0
    sub(/^Copyright (\([cC]\) )?/, "", copyright)
    next
}
copyright && (n || $0 != "") { lines[++n] = $0 }
END {
    if (failed) exit 1
    if (!copyright || !n) {
        print "LICENSE: no copyright line, or no text after it" >"/dev/stderr"
        exit 1
    }
    print "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    print "Upstream-Name: rig"
    print "Comment: rigerr and librig, and their Debian package, are one source; the licence"
    print " is the MIT licence of its LICENSE file."
    print ""
    print "Files: *"
    print "Copyright: " copyright
    print "License: Expat"
    print ""
    print "License: Expat"
    while (n && lines[n] == "") n--
    for (i = 1; i <= n; i++) print lines[i] == "" ? " ." : " " lines[i]
}
