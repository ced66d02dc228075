/*
 * Decodes image resources into mip chains of 32-bit texels on background threads and caches them
 * by resource name and orientation. getTexture finds or creates an entry under the cache lock,
 * copies the RCDATA bytes and passes them to startTextureDecode, which marks the entry pending and
 * starts a thread. That thread initialises COM, runs decodeTexture (WIC decode, size checks,
 * fillChain, then downsampleMip level by level) and publishes the status. ready and status are
 * guarded by the entry's mutex, and waitUntilReady blocks until publish has set ready. A failed
 * decode leaves the entry reset with pixels null.
 */
#include "engine/texture_cache.h"

#include <malloc.h>

#include <stdexcept>

#include <windows.h>

#include "engine/wic_image.h"

// Joining first keeps a running decode from writing into the chain that resetTexture is about to
// free.
TextureEntry::~TextureEntry() {
    if (decodeThread.joinable()) decodeThread.join();
    resetTexture(*this);
}

// Frees the chain and zeroes every size and level field; topDown, ready, status and the thread are
// left untouched.
void resetTexture(TextureEntry& entry) {
    if (entry.pixels) _aligned_free(entry.pixels);
    entry.pixels = nullptr;
    entry.width = entry.height = entry.rowPitch = entry.bytesPerTexel = 0;
    for (int L = 0; L < kMipLevelCount; ++L) {
        entry.levelWidth[L] = entry.levelHeight[L] = entry.levelPitch[L] = 0;
        entry.levelOffset[L] = 0;
    }
    entry.totalSize = 0;
}

// Each level halves the previous side, rounding down and stopping at 1, and follows it directly in
// the block, so small images end in a run of 1×1 levels. Example: 5×3 at 4 bytes gives 5×3 (60
// bytes at offset 0), 2×1 (8 bytes at 60), then fourteen 1×1 levels of 4 bytes from 68, so
// totalSize is 124.
void layOutMipChain(TextureEntry& entry, int32_t width, int32_t height, int32_t bytesPerTexel) {
    int32_t w = width, h = height;
    int64_t offset = 0;
    for (int L = 0; L < kMipLevelCount; ++L) {
        entry.levelWidth[L] = w;
        entry.levelHeight[L] = h;
        entry.levelPitch[L] = w * bytesPerTexel;
        entry.levelOffset[L] = offset;
        offset += static_cast<int64_t>(entry.levelPitch[L]) * h;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    entry.totalSize = offset;
}

void downsampleMip(const MipLevelView& src, const MipLevelView& dst) {
    constexpr float k = 0.003921569f;  // nearest float to 1/255
    const int32_t srcStride = src.pitch / 4;
    const int32_t dstStride = dst.pitch / 4;
    // A source dimension of 1 picks texel 0 twice.
    const int32_t maskX = src.width - 1;
    const int32_t maskY = src.height - 1;
    for (int32_t i = 0; i < dst.height; ++i) {
        const int32_t y0 = (2 * i) & maskY, y1 = (2 * i + 1) & maskY;
        for (int32_t j = 0; j < dst.width; ++j) {
            const int32_t x0 = (2 * j) & maskX, x1 = (2 * j + 1) & maskX;
            const uint32_t picks[4] = {
                src.texels[y0 * srcStride + x0], src.texels[y0 * srcStride + x1],
                src.texels[y1 * srcStride + x0], src.texels[y1 * srcStride + x1],
            };
            float sumA = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
            for (uint32_t t : picks) {
                const float a = static_cast<float>(t >> 24) * k;
                sumA += a;
                sumB += (static_cast<float>(t & 0xFF) * k) * a;
                sumG += (static_cast<float>((t >> 8) & 0xFF) * k) * a;
                sumR += (static_cast<float>((t >> 16) & 0xFF) * k) * a;
            }
            const float A = sumA * 0.25f;
            float R = 0.0f, G = 0.0f, B = 0.0f;
            // Four fully transparent texels leave the colour at 0 instead of dividing by zero.
            if (A > 1e-08f) {
                const float inv = 1.0f / sumA;
                B = inv * sumB;
                G = inv * sumG;
                R = inv * sumR;
            }
            // Clamps to 0..1 and rounds to nearest: 0.25 becomes 63.75 + 0.5, stored as 64.
            auto quantise = [](float c) {
                const float clamped = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
                return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
            };
            // Packs the result in the same 0xAARRGGBB layout the picks were read in.
            dst.texels[i * dstStride + j] =
                quantise(A) << 24 | quantise(R) << 16 | quantise(G) << 8 | quantise(B);
        }
    }
}

namespace {

// The kernels address a chain with 32-bit offsets, so it must stay below 2 GiB; with both sides
// at most 16384 texels it does (16384 × 16384 gives 1.33 GiB).
constexpr int32_t kMaxTextureSide = 16384;
constexpr HRESULT kImageSizeOutOfRange = static_cast<HRESULT>(0x88982F51);  // WINCODEC_ERR_IMAGESIZEOUTOFRANGE

// Lays the decoded image into a freshly allocated chain; returns the HRESULT.
HRESULT fillChain(TextureEntry& entry, IWICBitmapSource* source, int32_t w, int32_t h) {
    entry.width = w;
    entry.height = h;
    entry.bytesPerTexel = 4;
    entry.rowPitch = 4 * w;
    layOutMipChain(entry, w, h, 4);
    // The block holds all 16 levels; a null return makes decodeTexture reset the entry.
    entry.pixels = static_cast<uint8_t*>(_aligned_malloc(static_cast<size_t>(entry.totalSize), 256));
    if (!entry.pixels) return E_OUTOFMEMORY;

    const UINT stride = static_cast<UINT>(4 * w);
    for (int32_t r = 0; r < h; ++r) {
        // A top-down entry keeps WIC's top-first row order; otherwise image row r goes to chain
        // row h−1−r, so level 0 is stored bottom row first.
        const int32_t row = entry.topDown ? r : h - 1 - r;
        const WICRect rect{0, r, w, 1};
        // Each call copies a one-row rectangle straight into level 0 of the chain.
        const HRESULT hr = source->CopyPixels(&rect, stride, stride, entry.pixels + static_cast<size_t>(row) * stride);
        if (FAILED(hr)) return hr;
    }
    // Level L is read from level L−1, so the levels must be filled in ascending order.
    for (int L = 1; L < kMipLevelCount; ++L) {
        const MipLevelView src{reinterpret_cast<uint32_t*>(entry.pixels + entry.levelOffset[L - 1]),
                               entry.levelWidth[L - 1], entry.levelHeight[L - 1], entry.levelPitch[L - 1]};
        const MipLevelView dst{reinterpret_cast<uint32_t*>(entry.pixels + entry.levelOffset[L]),
                               entry.levelWidth[L], entry.levelHeight[L], entry.levelPitch[L]};
        downsampleMip(src, dst);
    }
    return S_OK;
}

// Status and ready are set together under the lock, so a waiter never sees ready with a stale
// status.
void publish(TextureEntry& entry, int32_t status) {
    {
        std::lock_guard<std::mutex> lock(entry.mutex);
        entry.status = status;
        entry.ready = true;
    }
    entry.readyChanged.notify_all();
}

// The thread owns the moved-in bytes, so the caller's buffer need not outlive the decode.
void decodeTextureThread(TextureEntry* entry, std::vector<uint8_t> bytes) {
    // The decoder runs COM in the multithreaded apartment of this thread alone.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const int32_t status = decodeTexture(*entry, bytes);
    publish(*entry, status);
    // Uninitialises only when this thread's CoInitializeEx succeeded.
    if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

// The checks run in order and the first failing code is kept. Example: a 20000×100 image fails
// with kImageSizeOutOfRange before anything is allocated.
int32_t decodeTexture(TextureEntry& entry, const std::vector<uint8_t>& bytes) {
    DecodedImage image = decodeImageFromMemory(bytes.data(), bytes.size());
    HRESULT hr = image.status;
    if (SUCCEEDED(hr) && (!image.source || image.width <= 0 || image.height <= 0)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr) && (image.width > kMaxTextureSide || image.height > kMaxTextureSide)) hr = kImageSizeOutOfRange;
    if (SUCCEEDED(hr)) hr = fillChain(entry, image.source.Get(), image.width, image.height);
    // Also frees a chain left partly filled when a CopyPixels call failed.
    if (FAILED(hr)) resetTexture(entry);
    return hr;
}

void waitUntilReady(TextureEntry& entry) {
    std::unique_lock<std::mutex> lock(entry.mutex);
    // The predicate form returns at once if publish ran before the wait began.
    entry.readyChanged.wait(lock, [&] { return entry.ready; });
}

void startTextureDecode(TextureEntry& entry, std::vector<uint8_t> bytes) {
    // Joining before the reset keeps an earlier decode thread from writing into a freed chain.
    if (entry.decodeThread.joinable()) entry.decodeThread.join();
    resetTexture(entry);
    {
        std::lock_guard<std::mutex> lock(entry.mutex);
        entry.status = E_PENDING;
        entry.ready = false;
    }
    try {
        entry.decodeThread = std::thread(decodeTextureThread, &entry, std::move(bytes));
    } catch (const std::system_error&) {
        // Without a thread nothing would ever mark the entry ready: fail it now, so bindings
        // use the zero texel instead of waiting forever.
        publish(entry, E_FAIL);
        // The entry is already ready with E_FAIL; the caller still receives the exception, and
        // getTexture's slot keeps the failed entry.
        throw;
    }
}

TextureEntry* getTexture(TextureCache& cache, const char* name, bool topDown) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    // Orientation is part of the key, so "NAME" and "NAME top-down" are separate entries, each
    // decoded once.
    const std::string key = std::string(name) + (topDown ? " top-down" : "");
    // operator[] inserts an empty owner on the first lookup; if the resource lookup then throws,
    // the empty owner stays, and a later call tries the lookup again.
    std::unique_ptr<TextureEntry>& slot = cache.textures[key];
    if (slot) return slot.get();

    HRSRC resource = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!resource) throw std::runtime_error(std::string("Missing texture resource ") + name);
    HGLOBAL loaded = LoadResource(nullptr, resource);
    slot = std::make_unique<TextureEntry>();
    slot->status = E_PENDING;
    slot->topDown = topDown;

    std::vector<uint8_t> bytes;
    const DWORD size = SizeofResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // Bytes stay empty when the resource cannot be loaded or locked; the decode then fails with
    // E_INVALIDARG and the entry is published as failed instead of throwing.
    if (data && size > 0) bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);

    startTextureDecode(*slot, std::move(bytes));
    return slot.get();
}
