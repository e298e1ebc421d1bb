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
