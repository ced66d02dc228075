/*
 * Turns an RGB image into a complete baseline JPEG byte stream held in memory. encode_jpeg scales
 * the two quantisation tables from the quality, then writes segments in a fixed order: start of
 * image, JFIF header, quantisation tables, frame header, four Huffman tables, scan header,
 * entropy-coded data, end of image. The scan visits 8x8 blocks left to right, top to bottom. Each
 * block is converted to level-shifted YCbCr, run through a fixed-point DCT and quantised, then
 * Huffman coded through a BitWriter that appends to the same output vector. Per-component DC
 * predictors carry state from one block to the next across the whole scan.
 */
#include "jpeg_encoder.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace texgen {

namespace {

using Block = std::array<int, 64>;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- tables

constexpr std::uint8_t kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

constexpr std::uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// bits[i] counts the codes of length i+1, so the counts must add up to values.size();
// build_huffman throws logic_error otherwise. values lists the symbols in order of increasing code
// length.
struct HuffmanTableData {
    std::uint8_t bits[16];  // number of codes of length 1..16
    std::vector<std::uint8_t> values;
};

const HuffmanTableData kDcLuma = {
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
};

const HuffmanTableData kDcChroma = {
    {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
};

const HuffmanTableData kAcLuma = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
};

const HuffmanTableData kAcChroma = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
};

// round(2^14 * cos(k * pi / 16)) for k = 0..8.
constexpr std::int64_t kCos14[9] = {16384, 16069, 15137, 13623, 11585, 9102, 6270, 3196, 0};
// round(2^15 / (2 * sqrt(2))): the DC row of the scaled basis.
constexpr std::int64_t kDcBasis15 = 11585;

// --------------------------------------------------------- table helpers

// zigzag position -> natural (row-major) index, built by walking the
// anti-diagonals in alternating direction.
std::array<int, 64> make_zigzag() {
    std::array<int, 64> order{};
    int k = 0;
    // d is the anti-diagonal index row+col (0..14), and lo..hi keeps both row and col inside 0..7.
    // Odd diagonals run with row rising, even ones with row falling: d=1 gives order[1]=1,
    // order[2]=8, and d=2 gives 16, 9, 2.
    for (int d = 0; d < 15; ++d) {
        const int lo = d < 8 ? 0 : d - 7;
        const int hi = d < 8 ? d : 7;
        for (int i = lo; i <= hi; ++i) {
            const int row = (d % 2 == 0) ? d - i : i;
            order[k++] = row * 8 + (d - row);
        }
    }
    return order;
}

const std::array<int, 64>& zigzag() {
    // Built once, on first use, and shared by the encoder and the quantisation-table writer.
    static const std::array<int, 64> order = make_zigzag();
    return order;
}

// The scale is a percentage applied to the base table. Quality 95 gives scale 10, so a base entry
// of 16 becomes (160+50)/100 = 2. Quality 50 gives scale 100 and leaves the table unchanged.
// Quality 100 gives scale 0, and every entry is clamped up to 1.
std::array<int, 64> scaled_quant_table(const std::uint8_t* base, int quality) {
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) {
        int q = (base[i] * scale + 50) / 100;
        // The lower bound keeps the divisor in dct_quantise nonzero. The upper bound keeps each
        // entry within the single byte written by write_quant_table.
        table[i] = q < 1 ? 1 : (q > 255 ? 255 : q);
    }
    return table;
}

// Basis matrix of the 8-point DCT-II with the 1/2*C(u) factor folded in,
// scaled by 2^15. Row u, column x.
std::array<std::int64_t, 64> make_dct_basis() {
    std::array<std::int64_t, 64> m{};
    for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 8; ++x) {
            if (u == 0) {
                m[x] = kDcBasis15;
                continue;
            }
            // A full turn is 32 units of pi/16. Example: x=7, u=7 gives 105 % 32 = 9, which the
            // next lines fold to -cos(7pi/16) = -3196.
            int n = ((2 * x + 1) * u) % 32;  // angle in units of pi/16
            std::int64_t sign = 1;
            if (n > 16) n = 32 - n;          // cos is even about pi
            // cos(pi - a) = -cos(a) folds angles above pi/2 back into the table range 0..8.
            if (n > 8) { n = 16 - n; sign = -1; }
            m[u * 8 + x] = sign * kCos14[n];
        }
    }
    return m;
}

const std::array<std::int64_t, 64>& dct_basis() {
    static const std::array<std::int64_t, 64> m = make_dct_basis();
    return m;
}

// A length of 0 marks a symbol with no code; put_symbol throws when it meets one.
struct HuffmanCode {
    std::uint16_t code = 0;
    std::uint8_t length = 0;
};

using HuffmanTable = std::array<HuffmanCode, 256>;

// Canonical code assignment: codes of each length are consecutive, and moving
// to the next length appends a zero bit.
HuffmanTable build_huffman(const HuffmanTableData& data) {
    // Indexed directly by symbol value, so lookups while encoding are a single array access.
    HuffmanTable table{};
    std::size_t k = 0;
    std::uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < data.bits[len - 1]; ++i) {
            if (k >= data.values.size()) throw std::logic_error("Huffman table: too few values");
            HuffmanCode& entry = table[data.values[k++]];
            if (entry.length != 0) throw std::logic_error("Huffman table: duplicate symbol");
            entry.code = static_cast<std::uint16_t>(code++);
            entry.length = static_cast<std::uint8_t>(len);
        }
        // The shift happens after every length, including lengths with no codes. For example,
        // counts of 0, 1 and 2 for lengths 1, 2 and 3 give the codes 00, then 010 and 011.
        code <<= 1;
    }
    if (k != data.values.size()) throw std::logic_error("Huffman table: too many values");
    return table;
}

// ------------------------------------------------------------- bit output

class BitWriter {
public:
    // Keeps a reference to out, so the vector must outlive the writer. Bytes are appended after
    // whatever the vector already holds.
    explicit BitWriter(Bytes& out) : out_(out) {}

    // Bits are taken most significant first. acc_ never holds more than 8 bits, because a full
    // byte is emitted as soon as it completes.
    void put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((bits >> i) & 1U);
            if (++filled_ == 8) emit_byte();
        }
    }

    // Pads the last byte with one-bits.
    void flush() {
        while (filled_ != 0) put(1, 1);
    }

private:
    void emit_byte() {
        const auto byte = static_cast<std::uint8_t>(acc_);
        out_.push_back(byte);
        if (byte == 0xFF) out_.push_back(0x00);  // keep the scan free of markers
        acc_ = 0;
        filled_ = 0;
    }

    Bytes& out_;
    std::uint32_t acc_ = 0;
    // Counts the pending bits in acc_. Between calls it is 0..7, and flush relies on this.
    int filled_ = 0;
};

// ------------------------------------------------------- block transforms

void rgb_to_ycbcr(const std::uint8_t* rgb, int& y, int& cb, int& cr) {
    // JFIF full-range conversion with 16-bit fixed-point weights.
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    // The +128 chroma offset is added before the shift so every operand of >>
    // is non-negative.
    constexpr int kOffset = (128 << 16) + 32768;
    // The three luma weights add up to 65536, so a grey input maps exactly to itself. For example,
    // white gives (65536*255+32768)>>16 = 255.
    y = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
    cb = (-11059 * r - 21709 * g + 32768 * b + kOffset) >> 16;
    cr = (32768 * r - 27439 * g - 5329 * b + kOffset) >> 16;
    // The sums can only reach 256: b=255, r=g=0 gives cb = 16777216>>16. Their lowest value is 1,
    // so no lower clamp is needed.
    if (cb > 255) cb = 255;
    if (cr > 255) cr = 255;
}

// Gathers the 8x8 block at (bx, by) for all three components, level-shifted to
// -128..127. Pixels beyond the image edge replicate the last row/column.
void load_blocks(const RgbImage& image, int bx, int by, Block (&blocks)[3]) {
    for (int row = 0; row < 8; ++row) {
        const int y = by + row < image.height ? by + row : image.height - 1;
        for (int col = 0; col < 8; ++col) {
            // Example: width 10 and bx=8 read columns 8 and 9, and column 9 is repeated for col
            // 2..7.
            const int x = bx + col < image.width ? bx + col : image.width - 1;
            int lum, cb, cr;
            rgb_to_ycbcr(image.at(x, y), lum, cb, cr);
            blocks[0][row * 8 + col] = lum - 128;
            blocks[1][row * 8 + col] = cb - 128;
            blocks[2][row * 8 + col] = cr - 128;
        }
    }
}

// Division rounding half away from zero.
std::int64_t divide_rounded(std::int64_t num, std::int64_t den) {
    const std::int64_t half = den / 2;
    // C++ division truncates toward zero, so the sign is handled separately to make rounding
    // symmetric: 7/2 gives 4 and -7/2 gives -4. den must be positive.
    return num >= 0 ? (num + half) / den : -((-num + half) / den);
}

// Forward DCT followed by quantisation; output in natural order.
Block dct_quantise(const Block& samples, const std::array<int, 64>& quant) {
    const auto& m = dct_basis();
    std::int64_t rows[64];
    // The transform is separable. The first pass transforms each row over x into rows[y][u], and
    // the second pass transforms those results over y.
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            std::int64_t sum = 0;
            for (int x = 0; x < 8; ++x) sum += m[u * 8 + x] * samples[y * 8 + x];
            rows[y * 8 + u] = sum;
        }
    }
    Block out{};
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            std::int64_t sum = 0;
            for (int y = 0; y < 8; ++y) sum += m[v * 8 + y] * rows[y * 8 + u];
            // sum carries a 2^30 scale from the two passes.
            out[v * 8 + u] =
                static_cast<int>(divide_rounded(sum, static_cast<std::int64_t>(quant[v * 8 + u]) << 30));
        }
    }
    return out;
}

// ---------------------------------------------------------- entropy coding

int magnitude_category(int value) {
    // This is the number of bits in |value|: 0 gives 0, and -5 gives 3.
    int a = std::abs(value);
    int n = 0;
    while (a) {
        ++n;
        a >>= 1;
    }
    return n;
}

// Appended bits of a coefficient: the value itself if positive, otherwise the
// one's complement of its magnitude in `category` bits.
std::uint32_t magnitude_bits(int value, int category) {
    // Example: 5 in 3 bits is 101. For -5, (-6) & 7 is 010.
    const int v = value < 0 ? value - 1 : value;
    return static_cast<std::uint32_t>(v) & ((1U << category) - 1U);
}

void put_symbol(BitWriter& bits, const HuffmanTable& table, int symbol) {
    const HuffmanCode& c = table[symbol];
    if (c.length == 0) throw std::logic_error("Huffman symbol missing from table");
    bits.put(c.code, c.length);
}

void encode_block(BitWriter& bits, const Block& coeffs, int& previous_dc, const HuffmanTable& dc,
                  const HuffmanTable& ac) {
    const auto& zz = zigzag();
    // DC is coded as the difference from the previous block of the same component. The caller's
    // predictor is updated here for the next block.
    const int diff = coeffs[0] - previous_dc;
    previous_dc = coeffs[0];
    const int dc_cat = magnitude_category(diff);
    put_symbol(bits, dc, dc_cat);
    if (dc_cat) bits.put(magnitude_bits(diff, dc_cat), dc_cat);

    int run = 0;
    // AC coefficients are read in zigzag order. Zeros only extend the run until a nonzero value or
    // the end of the block.
    for (int k = 1; k < 64; ++k) {
        const int value = coeffs[zz[k]];
        if (value == 0) {
            ++run;
            continue;
        }
        // Runs over 15 cannot fit in the 4-bit run field, so they are split off in sixteens. This
        // happens only ahead of a nonzero value; trailing zeros are covered by the end-of-block
        // symbol.
        while (run > 15) {
            put_symbol(bits, ac, 0xF0);  // sixteen zeros
            run -= 16;
        }
        const int cat = magnitude_category(value);
        // The run goes in the high nibble and the category in the low nibble. Example: a run of 20
        // then value 3 emits one 0xF0, then symbol 0x42 followed by the bits 11.
        put_symbol(bits, ac, (run << 4) | cat);
        bits.put(magnitude_bits(value, cat), cat);
        run = 0;
    }
    // When the last zigzag coefficient is nonzero, the run is 0 and no end-of-block symbol is
    // written.
    if (run > 0) put_symbol(bits, ac, 0x00);  // end of block
}

// ------------------------------------------------------------- file layout

void put_u16(Bytes& out, int v) {
    // Big-endian, as every JPEG length and dimension field is. v must fit in 16 bits.
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put_marker(Bytes& out, std::uint8_t code) {
    out.push_back(0xFF);
    out.push_back(code);
}

void write_jfif_header(Bytes& out) {
    put_marker(out, 0xE0);
    // Segment lengths count the length field itself but not the marker: 2 + 5 + 2 + 1 + 2 + 2 + 2
    // = 16.
    put_u16(out, 16);
    for (char c : {'J', 'F', 'I', 'F', '\0'}) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(1);  // version 1.01
    out.push_back(1);
    out.push_back(0);  // no physical density units
    put_u16(out, 1);
    put_u16(out, 1);
    out.push_back(0);  // no thumbnail
    out.push_back(0);
}

void write_quant_table(Bytes& out, int id, const std::array<int, 64>& table) {
    put_marker(out, 0xDB);
    // Length field, plus the table id byte, plus 64 entries.
    put_u16(out, 2 + 65);
    out.push_back(static_cast<std::uint8_t>(id));  // 8-bit precision
    // Entries are written in zigzag order, while dct_quantise indexes the table in natural order.
    for (int k = 0; k < 64; ++k) out.push_back(static_cast<std::uint8_t>(table[zigzag()[k]]));
}

void write_frame_header(Bytes& out, int width, int height) {
    put_marker(out, 0xC0);  // baseline DCT
    // Six fixed bytes after the length field, plus three per component.
    put_u16(out, 8 + 3 * 3);
    out.push_back(8);
    // The frame header stores height before width.
    put_u16(out, height);
    put_u16(out, width);
    out.push_back(3);
    for (int c = 0; c < 3; ++c) {
        out.push_back(static_cast<std::uint8_t>(c + 1));  // component id
        out.push_back(0x11);                              // 1x1 sampling
        out.push_back(c == 0 ? 0 : 1);                    // quantisation table
    }
}

void write_huffman_table(Bytes& out, int table_class, int id, const HuffmanTableData& data) {
    put_marker(out, 0xC4);
    put_u16(out, static_cast<int>(2 + 1 + 16 + data.values.size()));
    // The table class (0 for DC, 1 for AC) goes in the high nibble and the table id in the low
    // nibble. The scan header selectors must use the same ids.
    out.push_back(static_cast<std::uint8_t>((table_class << 4) | id));
    for (std::uint8_t b : data.bits) out.push_back(b);
    for (std::uint8_t v : data.values) out.push_back(v);
}

void write_scan_header(Bytes& out) {
    put_marker(out, 0xDA);
    // Length field, component count and three spectral bytes, plus two bytes per component.
    put_u16(out, 6 + 2 * 3);
    out.push_back(3);
    for (int c = 0; c < 3; ++c) {
        out.push_back(static_cast<std::uint8_t>(c + 1));
        out.push_back(c == 0 ? 0x00 : 0x11);  // DC/AC table selectors
    }
    out.push_back(0);   // spectral start
    out.push_back(63);  // spectral end
    out.push_back(0);   // successive approximation
}

void write_scan_data(Bytes& out, const RgbImage& image, const std::array<int, 64>& luma_q,
                     const std::array<int, 64>& chroma_q) {
    // Building the tables here also checks that each table is well formed before any scan bytes
    // are written.
    const HuffmanTable dc_tables[2] = {build_huffman(kDcLuma), build_huffman(kDcChroma)};
    const HuffmanTable ac_tables[2] = {build_huffman(kAcLuma), build_huffman(kAcChroma)};
    BitWriter bits(out);
    int previous_dc[3] = {0, 0, 0};
    Block blocks[3];
    // Stepping by 8 includes the partial blocks at the right and bottom edges. For example, width
    // 10 visits bx 0 and 8.
    for (int by = 0; by < image.height; by += 8) {
        for (int bx = 0; bx < image.width; bx += 8) {
            load_blocks(image, bx, by, blocks);
            // With 1x1 sampling, each MCU is one block of each component in the order the scan
            // header lists them: Y, Cb, Cr.
            for (int c = 0; c < 3; ++c) {
                const int t = c == 0 ? 0 : 1;
                const Block coeffs = dct_quantise(blocks[c], t == 0 ? luma_q : chroma_q);
                encode_block(bits, coeffs, previous_dc[c], dc_tables[t], ac_tables[t]);
            }
        }
    }
    // The final partial byte must be written out before the end-of-image marker follows.
    bits.flush();
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality) {
    // Width and height are written as 16-bit fields in the frame header, and the block loops need
    // at least one pixel.
    if (image.width < 1 || image.height < 1 || image.width > 65535 || image.height > 65535)
        throw std::invalid_argument("JPEG dimensions out of range");
    const auto luma_q = scaled_quant_table(kLumaQuant, quality);
    const auto chroma_q = scaled_quant_table(kChromaQuant, quality);

    Bytes out;
    put_marker(out, 0xD8);
    write_jfif_header(out);
    write_quant_table(out, 0, luma_q);
    write_quant_table(out, 1, chroma_q);
    write_frame_header(out, image.width, image.height);
    // All tables must appear before the scan header that refers to them.
    write_huffman_table(out, 0, 0, kDcLuma);
    write_huffman_table(out, 1, 0, kAcLuma);
    write_huffman_table(out, 0, 1, kDcChroma);
    write_huffman_table(out, 1, 1, kAcChroma);
    write_scan_header(out);
    write_scan_data(out, image, luma_q, chroma_q);
    put_marker(out, 0xD9);
    return out;
}

}  // namespace texgen
