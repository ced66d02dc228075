/*
 * Draws an icon picture and packs square RGBA images into an .ico file. The picture is a rounded
 * square with a dark rim, a sky gradient, a sun, two slopes and a sea, drawn by supersampling a
 * function that gives the colour at any point. render_icon calls shade_pixel for each pixel; it
 * averages scene_colour over the samples inside the rounded square and stores the share of samples
 * covered as alpha. build_ico encodes each image as a BITMAPINFOHEADER DIB with BGRA rows and an
 * AND mask. It then writes the icon header, one 16-byte directory entry per image, and the DIBs in
 * the same order.
 */
#include "icon.h"

#include <stdexcept>

namespace texgen {

namespace {

// Channels run from 0 to 1; shade_pixel scales them to bytes.
struct Colour {
    double r, g, b;
};

// Linear blend: t = 0 gives a, t = 1 gives b, and 0.5 the midpoint.
Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double max0(double v) { return v > 0.0 ? v : 0.0; }

double abs_value(double v) { return v < 0.0 ? -v : v; }

// Artwork layout, in tile units with y pointing down.
constexpr double kHalfExtent = 0.47;     // rounded square half-size
constexpr double kCornerRadius = 0.18;
constexpr double kBorder = 0.03;         // dark rim inside the edge
constexpr double kHorizon = 0.76;        // top of the sea
constexpr double kSunX = 0.5, kSunY = 0.50, kSunRadius = 0.19;

// Squared distance-based test for the rounded square, shrunk by `inset`.
bool inside_rounded_square(double x, double y, double inset) {
    const double half = kHalfExtent - inset;
    const double radius = kCornerRadius - inset;
    const double dx = abs_value(x - 0.5), dy = abs_value(y - 0.5);
    if (dx > half || dy > half) return false;
    // Only the offset past the straight part of the edges counts, so along an edge q is 0, and in
    // a corner the point must lie within radius of the corner circle's centre. With inset 0,
    // (0.04, 0.04) gives q = 0.17 on each axis and 0.0578 > 0.0324, so it is outside.
    const double qx = max0(dx - (half - radius)), qy = max0(dy - (half - radius));
    return qx * qx + qy * qy <= radius * radius;
}

// Left slope: from the upper left edge down to the valley floor.
bool on_left_slope(double x, double y) { return y >= 0.28 + 0.929 * x; }

// Right slope: lower and lighter, rising to the right edge.
bool on_right_slope(double x, double y) { return y >= 0.40 + 0.69 * (1.0 - x); }

bool on_sun(double x, double y) {
    const double dx = x - kSunX, dy = y - kSunY;
    return dx * dx + dy * dy <= kSunRadius * kSunRadius;
}

bool on_sun_glint(double x, double y) {
    // A band under the sun on the sea whose half-width narrows from 0.13 at y = 0.80 to 0.095 at y
    // = 0.835.
    return y >= 0.80 && y <= 0.835 && abs_value(x - 0.5) <= 0.13 - (y - 0.80);
}

// Colour of the artwork at one point inside the rounded square.
Colour scene_colour(double x, double y) {
    // Points inside the outer square but outside the square shrunk by kBorder get the rim colour,
    // a band 0.03 wide.
    if (!inside_rounded_square(x, y, kBorder)) return {0.10, 0.13, 0.22};
    // The sea is checked first, so the slopes and the sun stop at the horizon.
    if (y >= kHorizon) {
        if (on_sun_glint(x, y)) return {1.0, 0.86, 0.52};
        // t runs from 0 at the horizon to 1 at 0.96; at y = 0.86 it is 0.5.
        return mix({0.13, 0.48, 0.80}, {0.05, 0.26, 0.56}, clamp01((y - kHorizon) / 0.2));
    }
    // The slopes are tested before the sun, so they cover it where they overlap.
    if (on_left_slope(x, y)) return {0.30, 0.25, 0.21};
    if (on_right_slope(x, y)) return {0.46, 0.38, 0.31};
    if (on_sun(x, y)) return {1.0, 0.85, 0.36};
    // The sky blends from blue at y = 0.05 to a warm colour at y = 0.73, with t clamped outside
    // that range.
    return mix({0.20, 0.45, 0.80}, {0.98, 0.73, 0.45}, clamp01((y - 0.05) / 0.68));
}

// Averages an n x n grid of samples over each pixel.
void shade_pixel(int px, int py, int size, std::uint8_t* out) {
    // 8 by 8 samples, 64 per pixel, each at the centre of its sub-cell.
    constexpr int kSamples = 8;
    double r = 0, g = 0, b = 0;
    int covered = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            // For size 16, px 0 and sx 0: (0 + 0.0625) / 16, about 0.0039 in tile units.
            const double x = (px + (sx + 0.5) / kSamples) / size;
            const double y = (py + (sy + 0.5) / kSamples) / size;
            // Samples outside the square add no colour, so the colour is the average over covered
            // samples only, not scaled by coverage.
            if (!inside_rounded_square(x, y, 0.0)) continue;
            const Colour c = scene_colour(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++covered;
        }
    }
    if (covered == 0) {
        // A pixel with no covered sample is fully transparent black.
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const double total = kSamples * kSamples;
    // Adding 0.5 before truncation rounds to the nearest byte.
    out[0] = static_cast<std::uint8_t>(r / covered * 255.0 + 0.5);
    out[1] = static_cast<std::uint8_t>(g / covered * 255.0 + 0.5);
    out[2] = static_cast<std::uint8_t>(b / covered * 255.0 + 0.5);
    // Alpha is the share of samples covered: 32 of 64 gives 32 / 64 * 255 + 0.5, stored as 128.
    out[3] = static_cast<std::uint8_t>(covered / total * 255.0 + 0.5);
}

void put_u8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); }

// Little-endian: low byte first, as the ICO and BMP headers need.
void put_u16(std::vector<std::uint8_t>& out, unsigned v) {
    put_u8(out, v & 0xFF);
    put_u8(out, (v >> 8) & 0xFF);
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// The AND mask has 1 bit per pixel with rows padded to a multiple of 4 bytes: size 16 gives 4
// bytes per row, size 48 gives 8.
std::uint32_t and_mask_stride(int size) { return static_cast<std::uint32_t>((size + 31) / 32 * 4); }

std::uint32_t dib_pixel_bytes(int size) {
    // The colour part plus the mask part: size 16 gives 1024 + 64 = 1088 bytes.
    return static_cast<std::uint32_t>(size) * size * 4 + and_mask_stride(size) * size;
}

// BITMAPINFOHEADER + bottom-up BGRA rows + bottom-up 1-bit AND mask (set where
// fully transparent). The header height counts both the colour and mask halves.
std::vector<std::uint8_t> encode_dib(const RgbaImage& image) {
    const int n = image.size;
    std::vector<std::uint8_t> out;
    // 40 is the size of BITMAPINFOHEADER itself.
    put_u32(out, 40);
    put_u32(out, static_cast<std::uint32_t>(n));
    put_u32(out, static_cast<std::uint32_t>(2 * n));
    put_u16(out, 1);   // planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, 0);   // uncompressed
    put_u32(out, dib_pixel_bytes(n));
    // Resolution and palette counts are left at zero.
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    // Rows are written bottom row first, as the DIB format stores them.
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * n + x) * 4];
            // Reorders the source's R, G, B, A bytes into the B, G, R, A order of the DIB.
            put_u8(out, p[2]);
            put_u8(out, p[1]);
            put_u8(out, p[0]);
            put_u8(out, p[3]);
        }
    }
    const std::uint32_t stride = and_mask_stride(n);
    for (int y = n - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < n; ++x) {
            // Bits are filled from the high end of each byte: x = 9 sets 0x40 in byte 1.
            if (image.pixels[(static_cast<std::size_t>(y) * n + x) * 4 + 3] == 0)
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

RgbaImage render_icon(int size) {
    RgbaImage image;
    image.size = size;
    image.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            shade_pixel(x, y, size, &image.pixels[(static_cast<std::size_t>(y) * size + x) * 4]);
    return image;
}

std::vector<std::uint8_t> build_ico(const std::vector<RgbaImage>& images) {
    std::vector<std::vector<std::uint8_t>> dibs;
    for (const RgbaImage& image : images) {
        // Every size is checked before anything is written, so a bad image yields no partial
        // output; sizes above 256 do not fit the one-byte size fields.
        if (image.size < 1 || image.size > 256) throw std::invalid_argument("icon size out of range");
        dibs.push_back(encode_dib(image));
    }
    std::vector<std::uint8_t> out;
    put_u16(out, 0);  // reserved
    put_u16(out, 1);  // icon (not cursor)
    put_u16(out, static_cast<unsigned>(images.size()));
    // The first DIB starts after the 6-byte header and the 16-byte entries: two images give 6 + 32
    // = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The one-byte size field stores 256 as 0.
        const unsigned dim = images[i].size == 256 ? 0 : static_cast<unsigned>(images[i].size);
        put_u8(out, dim);  // width, 0 meaning 256
        put_u8(out, dim);  // height
        put_u8(out, 0);    // no palette
        put_u8(out, 0);
        put_u16(out, 1);   // planes
        put_u16(out, 32);  // bits per pixel
        put_u32(out, static_cast<std::uint32_t>(dibs[i].size()));
        put_u32(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    // The DIBs are appended in entry order, matching the offsets just written.
    for (const auto& dib : dibs) out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

}  // namespace texgen
