#!/usr/bin/env bash
# Checks the generated resources against what the renderer and the Windows
# resource compiler rely on. Needs ImageMagick (identify/convert/compare),
# python3, and optionally x86_64-w64-mingw32-windres.
#
#   tools/texgen/check-resources.sh
#
# Fails if the files in resources/ are stale (differ from a fresh run of the
# generator), if a JPEG is not baseline 4:4:4 at quality >= 90 or decodes with
# visible loss, if texture statistics drift out of range, if a texture shows a
# seam when tiled, or if the icon lacks a size or transparency.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
res="$repo/resources"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok:   $*"; }

# Floating-point comparison helper: `holds EXPR` succeeds when EXPR is true.
holds() { python3 -c "import sys; sys.exit(0 if ($1) else 1)"; }

g++ -O2 -std=c++17 -ffp-contract=off -o "$work/texgen" "$repo"/tools/texgen/*.cpp
mkdir -p "$work/out" "$work/ref"
"$work/texgen" "$work/out" --reference "$work/ref"

for f in rock.jpg sand.jpg zendrel.ico; do
    if cmp -s "$work/out/$f" "$res/$f"; then ok "$f is up to date"; else fail "$f is stale: run scripts/generate-resources.sh"; fi
done

# Walks the JPEG marker segments up to the scan and prints the frame type and
# the component sampling factors, e.g. "SOF0 11 11 11".
frame_info() {
    python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
pos, frames = 2, []
while pos < len(data):
    assert data[pos] == 0xFF, 'marker expected'
    code = data[pos + 1]
    length = int.from_bytes(data[pos + 2:pos + 4], 'big')
    if 0xC0 <= code <= 0xCF and code not in (0xC4, 0xC8, 0xCC):
        seg = data[pos + 4:pos + 2 + length]
        sampling = ['%x' % seg[7 + 3 * i] for i in range(seg[5])]
        frames.append('SOF%d %s' % (code - 0xC0, ' '.join(sampling)))
    if code == 0xDA:
        break
    pos += 2 + length
print('; '.join(frames))
PY
}

check_jpeg() {
    local name="$1" size="$2" jpg="$res/$1.jpg"
    local info
    info="$(frame_info "$jpg")"
    [[ "$info" == "SOF0 11 11 11" ]] && ok "$name: baseline, 3 components, 1x1 sampling" \
        || fail "$name: frame is '$info', want 'SOF0 11 11 11'"
    local geometry quality
    geometry="$(identify -format '%wx%h' "$jpg")"
    [[ "$geometry" == "${size}x${size}" ]] && ok "$name: $geometry" || fail "$name: size $geometry"
    quality="$(identify -format '%Q' "$jpg")"
    (( quality >= 90 )) && ok "$name: quality $quality" || fail "$name: quality $quality"
    if convert -regard-warnings "$jpg" "$work/$name.decoded.ppm" 2>"$work/warn.txt" && [[ ! -s "$work/warn.txt" ]]; then
        ok "$name: decodes cleanly"
    else
        fail "$name: decoder complained: $(cat "$work/warn.txt")"
    fi
    local psnr
    psnr="$(compare -metric PSNR "$work/ref/$name.ppm" "$jpg" null: 2>&1 || true)"
    holds "$psnr >= 40" && ok "$name: PSNR against source $psnr dB" || fail "$name: PSNR $psnr dB"
}

# Mean absolute difference between two single-pixel lines of an image.
line_mad() {
    convert "$1" \( -clone 0 -crop "$2" +repage \) \( -clone 0 -crop "$3" +repage \) -delete 0 \
        -compose difference -composite -colorspace Gray -format '%[fx:mean]' info:
}

# The wrap-around edge must differ no more than neighbouring interior lines do.
check_seamless() {
    local name="$1" n="$2" jpg="$res/$1.jpg" last=$(($2 - 1)) mid=$(($2 / 2))
    local wrap_x interior_x wrap_y interior_y
    wrap_x="$(line_mad "$jpg" "1x$n+$last+0" "1x$n+0+0")"
    interior_x="$(line_mad "$jpg" "1x$n+$((mid - 1))+0" "1x$n+$mid+0")"
    wrap_y="$(line_mad "$jpg" "${n}x1+0+$last" "${n}x1+0+0")"
    interior_y="$(line_mad "$jpg" "${n}x1+0+$((mid - 1))" "${n}x1+0+$mid")"
    if holds "$wrap_x <= 1.5 * $interior_x + 0.002 and $wrap_y <= 1.5 * $interior_y + 0.002"; then
        ok "$name: tiles seamlessly (edge/interior step x $wrap_x/$interior_x, y $wrap_y/$interior_y)"
    else
        fail "$name: seam (edge/interior step x $wrap_x/$interior_x, y $wrap_y/$interior_y)"
    fi
}

check_rock_statistics() {
    local stats mean lo hi
    stats="$(convert "$res/rock.jpg" -colorspace Gray -format '%[fx:mean] %[fx:minima] %[fx:maxima]' info:)"
    read -r mean lo hi <<<"$stats"
    holds "0.45 <= $mean <= 0.55 and 0.12 <= $lo <= 0.3 and 0.7 <= $hi <= 0.88" \
        && ok "rock: luminance mean $mean, min $lo, max $hi" \
        || fail "rock: luminance mean $mean, min $lo, max $hi"
}

check_sand_statistics() {
    local stats r g b spread
    stats="$(convert "$res/sand.jpg" -format '%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255] %[fx:standard_deviation*255]' info:)"
    read -r r g b spread <<<"$stats"
    holds "abs($r - 200) < 6 and abs($g - 175) < 6 and abs($b - 128) < 6 and 1 <= $spread <= 6" \
        && ok "sand: mean RGB $r $g $b, deviation $spread" \
        || fail "sand: mean RGB $r $g $b, deviation $spread"
}

check_icon() {
    local ico="$res/zendrel.ico" sizes
    sizes="$(identify -format '%w ' "$ico")"
    [[ "$sizes" == "16 24 32 48 64 128 256 " ]] && ok "icon sizes: $sizes" || fail "icon sizes: $sizes"
    local i corner centre
    for i in 0 1 2 3 4 5 6; do
        corner="$(convert "$ico[$i]" -format '%[fx:p{0,0}.a]' info:)"
        centre="$(convert "$ico[$i]" -format '%[fx:p{w/2,h/2}.a]' info:)"
        holds "$corner == 0 and $centre == 1" || fail "icon image $i: corner alpha $corner, centre alpha $centre"
    done
    ok "icon: transparent corners, opaque body"
}

check_rc() {
    if ! command -v x86_64-w64-mingw32-windres >/dev/null; then
        echo "skip: x86_64-w64-mingw32-windres not installed"
        return
    fi
    # Run from elsewhere: file names in the .rc must resolve next to the .rc.
    if (cd "$work" && x86_64-w64-mingw32-windres -O coff -i "$res/resources.rc" -o "$work/res.o"); then
        ok "resources.rc compiles"
    else
        fail "resources.rc does not compile"
    fi
}

check_jpeg rock 2048
check_jpeg sand 1024
check_seamless rock 2048
check_seamless sand 1024
check_rock_statistics
check_sand_statistics
check_icon
check_rc

if (( failures )); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all resource checks passed"
