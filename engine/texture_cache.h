#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

constexpr int kMipLevelCount = 16;

// One decoded texture: a chain of 16 mip levels of 32-bit BGRA texels in one 256-byte aligned block.
struct TextureEntry {
    TextureEntry() = default;
    ~TextureEntry();
    TextureEntry(const TextureEntry&) = delete;
    TextureEntry& operator=(const TextureEntry&) = delete;

    int32_t width = 0;
    int32_t height = 0;
    int32_t rowPitch = 0;
    int32_t bytesPerTexel = 0;
    uint8_t* pixels = nullptr;  // whole chain; null while undecoded or after a failure
    bool topDown = false;       // rows stored top row first
    int32_t levelWidth[kMipLevelCount]{};
    int32_t levelHeight[kMipLevelCount]{};
    int32_t levelPitch[kMipLevelCount]{};
    int64_t levelOffset[kMipLevelCount]{};
    int64_t totalSize = 0;

    std::thread decodeThread;
    std::mutex mutex;                     // guards ready and status
    std::condition_variable readyChanged;
    bool ready = false;
    int32_t status = 0;  // HRESULT: E_PENDING while decoding, then S_OK or the failing step's code
};

// The engine's cache: resource name (plus " top-down") to its entry; an empty owner while the
// resource lookup failed.
struct TextureCache {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<TextureEntry>> textures;
};

// Finds the entry for a texture resource or starts decoding it. Throws std::runtime_error
// "Missing texture resource <name>" when the program has no such RCDATA resource.
TextureEntry* getTexture(TextureCache& cache, const char* name, bool topDown);

// Blocks until the entry's decode has finished, successfully or not.
void waitUntilReady(TextureEntry& entry);

// Resets the entry and decodes the bytes on a thread of its own.
void startTextureDecode(TextureEntry& entry, std::vector<uint8_t> bytes);

// Fills the level tables and totalSize for a chain of w × h texels of b bytes.
void layOutMipChain(TextureEntry& entry, int32_t width, int32_t height, int32_t bytesPerTexel);

// One level of 32-bit 0xAARRGGBB texels, as downsampleMip reads and writes them.
struct MipLevelView {
    uint32_t* texels;
    int32_t width;
    int32_t height;
    int32_t pitch;  // bytes
};

// Alpha-weighted 2×2 average of src into dst.
void downsampleMip(const MipLevelView& src, const MipLevelView& dst);

void resetTexture(TextureEntry& entry);

// Decodes an image held in memory and lays it into the entry's chain; returns the HRESULT. An image
// wider or taller than 16384 texels fails: its chain could reach 2 GiB.
int32_t decodeTexture(TextureEntry& entry, const std::vector<uint8_t>& bytes);
