// Writes the program's texture and icon resources.
//
//   texgen OUTPUT_DIR [--reference DIR]
//
// OUTPUT_DIR receives rock.jpg, sand.jpg and zendrel.ico. With --reference the
// textures are also written, before compression, as binary PPM files into DIR
// so a check can compare decoded JPEGs against them. Output is a pure function
// of this source: no clocks, no library random number distributions.

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon.h"
#include "image.h"
#include "jpeg_encoder.h"
#include "textures.h"

namespace {

constexpr int kRockSize = 2048;
constexpr int kSandSize = 1024;
constexpr int kJpegQuality = 95;
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot open " + path + " for writing");
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    const bool closed = std::fclose(f) == 0;
    if (written != bytes.size() || !closed) throw std::runtime_error("short write to " + path);
}

std::vector<std::uint8_t> encode_ppm(const texgen::RgbImage& image) {
    const std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

void emit_texture(const texgen::RgbImage& image, const std::string& name,
                  const std::string& out_dir, const std::string& reference_dir) {
    write_file(out_dir + "/" + name + ".jpg", texgen::encode_jpeg(image, kJpegQuality));
    if (!reference_dir.empty()) write_file(reference_dir + "/" + name + ".ppm", encode_ppm(image));
}

void emit_icon(const std::string& out_dir) {
    std::vector<texgen::RgbaImage> images;
    for (int size : kIconSizes) images.push_back(texgen::render_icon(size));
    write_file(out_dir + "/zendrel.ico", texgen::build_ico(images));
}

int usage() {
    std::fprintf(stderr, "usage: texgen OUTPUT_DIR [--reference DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) return usage();
    const std::string out_dir = argv[1];
    std::string reference_dir;
    if (argc == 4) {
        if (std::strcmp(argv[2], "--reference") != 0) return usage();
        reference_dir = argv[3];
    }
    try {
        emit_texture(texgen::make_rock_texture(kRockSize), "rock", out_dir, reference_dir);
        emit_texture(texgen::make_sand_texture(kSandSize), "sand", out_dir, reference_dir);
        emit_icon(out_dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
