# Reads tests/core/layer_ranks.txt ("rank folder" rows, "#" comments) into
# rank[folder]; shared by the layer checks.
function read_ranks(file,    line, f) {
    while ((getline line < file) > 0) {
        sub(/#.*/, "", line)
        if (split(line, f, " ") >= 2)
            rank[f[2]] = f[1] + 0
    }
    close(file)
}

# The build compiles the files of a group of cmake/libkiv_unity.groups, all of
# one folder, as one unit, Unity/unity_<group>_cxx.cxx: the unit's object
# stands in the folder of the files it includes, named as the unit in it.
# FILE is the object's path under kiv.dir/, OBJECT the object itself.
function unit_source(file, object,    cxx, line, dir, d, best) {
    if (file !~ /^Unity\//) return file
    if (object in unit_of) return unit_of[object]
    unit_of[object] = file
    cxx = object
    sub(/\.o$/, "", cxx)
    while ((getline line < cxx) > 0) {
        if (!match(line, /#include "[^"]+"/)) continue
        dir = substr(line, RSTART + 10, RLENGTH - 11)
        sub(/\/[^\/]*$/, "", dir)
        best = ""
        for (d in rank)
            if (length(d) > length(best) && substr(dir, length(dir) - length(d)) == "/" d)
                best = d
        if (best != "") {
            sub(/^Unity\//, best "/", file)
            unit_of[object] = file
        }
        break
    }
    close(cxx)
    return unit_of[object]
}
