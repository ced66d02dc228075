/*
 * Tests writePng, writeNewPng and writePngFile by writing pictures into scratch folders and
 * reading them back through WIC or as raw bytes. SourcePicture lays out caller pixels at a chosen
 * row pitch and fills the words past the width with kPadding, so any padding that leaked would
 * change the file. The tests cover colour and alpha, row order, ignored padding, and exact
 * replacement with no temporary left behind. They also cover writes that fail or are rejected and
 * must leave the folder as it was; FailingStream wraps the file stream to make writes fail
 * part-way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <stdexcept>
#include <vector>

#include "present/png_file_writer.h"
#include "present/png_writer.h"
#include "tests/present/com_apartment.h"
#include "tests/present/png_reader.h"
#include "tests/present/noise_pixels.h"
#include "tests/scratch_folder.h"

namespace {

constexpr uint32_t kPadding = 0xFF00FF00u;  // must never reach the file

// A picture in rows of pitch / 4 words; pixels beyond the width are padding.
struct SourcePicture {
    int32_t width;
    int32_t height;
    int32_t rowPitch;
    std::vector<uint32_t> words;

    // The buffer holds pitch / 4 words per row, all starting as kPadding, and only the first w
    // words of each row get colours; at width 640 and pitch 4096 that is 1024 words per row, 384
    // of them padding.
    SourcePicture(int32_t w, int32_t h, int32_t pitch, uint32_t (*colour)(int32_t x, int32_t y))
        : width(w), height(h), rowPitch(pitch), words(size_t(pitch / 4) * size_t(h), kPadding) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) words[size_t(y) * size_t(pitch / 4) + size_t(x)] = colour(x, y);
    }
    void write(const std::filesystem::path& path) const {
        writePng(path.wstring(), words.data(), width, height, rowPitch);
    }
};

// Every channel varies, alpha included, so a lost or swapped byte shows.
uint32_t gradient(int32_t x, int32_t y) {
    // For example gradient(1, 2) gives alpha 9, red 1, green 2 and blue 3, that is 0x09010203.
    return uint32_t((x * 7 + y) & 0xFF) << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
           uint32_t((x ^ y) & 0xFF);
}

// Each test gets its own ComApartment and a fresh ScratchFolder, which is removed with everything
// in it when the test ends.
class PngWriterTest : public ::testing::Test {
protected:
    ComApartment com;
    ScratchFolder folder;
};

TEST_F(PngWriterTest, WritesColoursIntactWithAlpha255) {
    // An odd width with a packed pitch of 37 * 4; the expected value keeps red, green and blue and
    // forces alpha to 0xFF.
    const SourcePicture source(37, 23, 37 * 4, gradient);
    source.write(folder.path / "gradient.png");
    const Picture written = readPng(folder.path / "gradient.png");
    ASSERT_EQ(written.width, 37);
    ASSERT_EQ(written.height, 23);
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            ASSERT_EQ(written.at(x, y), gradient(x, y) | 0xFF000000u) << "at " << x << ", " << y;
}

TEST_F(PngWriterTest, TransparentPixelsBecomeOpaque) {
    // Alpha 0 with non-zero colour: the read-back keeps the colour, so (3, 1) holds 0x00123459
    // turned opaque as 0xFF123459, not black.
    const SourcePicture source(4, 2, 16, [](int32_t x, int32_t) { return uint32_t(0x00123456u + x); });
    source.write(folder.path / "clear.png");
    const Picture written = readPng(folder.path / "clear.png");
    for (uint32_t pixel : written.pixels) EXPECT_EQ(pixel >> 24, 0xFFu);
    EXPECT_EQ(written.at(3, 1), 0xFF123459u);
}

TEST_F(PngWriterTest, PaddedRowsGiveTheSameFileAsPackedRows) {
    // 2560 is exactly 640 * 4, while 4096 adds 384 padding words per row; identical files prove
    // the padding is never encoded.
    const SourcePicture packed(640, 360, 2560, gradient);
    const SourcePicture padded(640, 360, 4096, gradient);
    packed.write(folder.path / "packed.png");
    padded.write(folder.path / "padded.png");
    const std::vector<char> packedBytes = readFileBytes(folder.path / "packed.png");
    ASSERT_FALSE(packedBytes.empty());
    EXPECT_EQ(packedBytes, readFileBytes(folder.path / "padded.png"));
}

TEST_F(PngWriterTest, FirstInputRowIsTheTopRow) {
    // SourcePicture stores row 0 first, so red must come back at the top, y = 0, and blue in every
    // row below.
    const SourcePicture source(8, 6, 32, [](int32_t, int32_t y) { return y == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
    source.write(folder.path / "top.png");
    const Picture written = readPng(folder.path / "top.png");
    EXPECT_EQ(written.at(4, 0), 0xFFFF0000u);
    EXPECT_EQ(written.at(4, 1), 0xFF0000FFu);
    EXPECT_EQ(written.at(4, 5), 0xFF0000FFu);
}

TEST_F(PngWriterTest, ReplacesAnExistingFileWithExactlyTheNewPicture) {
    const std::filesystem::path path = folder.path / "again.png";
    // The old file is noise and larger than the new one, so any bytes of it left past the new
    // file's end would show in the comparison.
    SourcePicture(64, 64, 256, noisePixel).write(path);  // a larger file than the new one
    const SourcePicture picture(3, 5, 12, gradient);
    picture.write(path);
    // The reference file goes into another folder so the entry count below sees only again.png.
    const ScratchFolder elsewhere;
    picture.write(elsewhere.path / "fresh.png");

    EXPECT_EQ(readFileBytes(path), readFileBytes(elsewhere.path / "fresh.png")) << "nothing of the old file remains";
    const Picture written = readPng(path);
    EXPECT_EQ(written.width, 3);
    EXPECT_EQ(written.height, 5);
    const std::map<std::wstring, std::string> entries = folder.contents();
    // One entry means the writer removed whatever it used on the way and the target name is the
    // only thing left.
    ASSERT_EQ(entries.size(), 1u) << "no temporary remains";
    EXPECT_EQ(entries.begin()->first, L"again.png");
}

// A path that cannot take the picture: the write fails at the step that shows why.
struct UnwritablePath {
    const char* what;
    const char* name;     // below the scratch folder
    bool takenByAFolder;  // a folder, with a file in it, is at the path
    const char* message;
};

// The expected messages name the failing step: a missing folder fails at opening, while a folder
// standing at the path gets past the open and fails only at the move.
const UnwritablePath kUnwritablePaths[] = {
    {"a missing folder", "no such folder/picture.png", false, "Open PNG file failed"},
    {"a folder at the path", "taken.png", true, "Move PNG file failed"},
};

TEST_F(PngWriterTest, APathThatCannotTakeThePictureFailsAtItsStepAndChangesNothing) {
    const SourcePicture source(4, 4, 16, gradient);
    for (const UnwritablePath& c : kUnwritablePaths) {
        // Each case gets its own folder so leftovers of one case cannot hide or cause a difference
        // in the next.
        const ScratchFolder scratch;
        const std::filesystem::path path = scratch.path / c.name;
        if (c.takenByAFolder) {
            std::filesystem::create_directory(path);
            std::ofstream(path / "inside.txt", std::ios::binary) << "kept";
        }
        // The snapshot includes the folder at the path and its file, so after the failure nothing
        // may be added, removed or changed.
        const std::map<std::wstring, std::string> before = scratch.contents();
        try {
            source.write(path);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
        EXPECT_EQ(scratch.contents(), before) << c.what << ": the picture's temporary stays behind";
        if (c.takenByAFolder) {
            const std::vector<char> inside = readFileBytes(path / "inside.txt");
            EXPECT_EQ(std::string(inside.begin(), inside.end()), "kept");
        }
    }
}

TEST_F(PngWriterTest, ANewFileNeverReplacesOneThatExists) {
    const std::filesystem::path path = folder.path / "taken.png";
    std::ofstream(path, std::ios::binary) << "somebody else's";
    const SourcePicture source(4, 4, 16, gradient);
    // writeNewPng reports an existing file by returning false rather than throwing, and leaves
    // that file's bytes as they were.
    EXPECT_FALSE(writeNewPng(path.wstring(), source.words.data(), 4, 4, 16));
    const std::vector<char> kept = readFileBytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "somebody else's");

    const std::filesystem::path free = folder.path / "free.png";
    EXPECT_TRUE(writeNewPng(free.wstring(), source.words.data(), 4, 4, 16));
    EXPECT_EQ(readPng(free).at(1, 2), gradient(1, 2) | 0xFF000000u);
}

// What a FailingStream saw.
struct WriteFailure {
    bool failed = false;
    bool fileHadBytes = false;  // when the failure came
};

// Passes writes on to the file until its budget is spent, then fails them as a full disk would.
// Counted like any COM object, so the file closes once the writer lets go of it.
class FailingStream final : public IStream {
public:
    FailingStream(IStream* file, uint64_t budget, WriteFailure& record) : file(file), budget(budget), record(record) {}

    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* done) override {
        // The budget counts all writes together, and a write that would cross it fails whole with
        // none of its bytes passed on; with 4096, after 4000 bytes a write of 200 fails.
        if (written + size > budget) {
            record.failed = true;
            STATSTG stat = {};
            // Asking the file for its size at the moment of failure shows whether earlier writes
            // already reached it, that is whether the failure is part-way.
            record.fileHadBytes = SUCCEEDED(file->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart > 0;
            // Nothing of this write reached the file, so the count written is reported as zero.
            if (done) *done = 0;
            return STG_E_MEDIUMFULL;
        }
        written += size;
        return file->Write(data, size, done);
    }
    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* done) override { return file->Read(data, size, done); }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        return file->Seek(move, origin, position);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return file->SetSize(size); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return file->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return file->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return file->Stat(stat, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        *copy = nullptr;
        return E_NOTIMPL;
    }
    // Answers only the three interfaces the class implements, adding a reference for the caller as
    // COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count starts at 0, so the ComPtr built in the test's filter takes the first reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        // Deleting on the last release also releases the wrapped file stream, which is what lets
        // the file close.
        if (left == 0) delete this;
        return left;
    }

private:
    Microsoft::WRL::ComPtr<IStream> file;
    uint64_t budget;
    WriteFailure& record;
    uint64_t written = 0;
    // Atomic so AddRef and Release stay correct if the stream is used from more than one thread.
    std::atomic<ULONG> references{0};
};


// A write that fails part-way, in each mode, with or without a file at the path beforehand.
struct PartWayCase {
    const char* what;
    PngFileMode mode;
    bool oldFile;
};

const PartWayCase kPartWayCases[] = {
    {"replacing keeps the old file byte for byte", PngFileMode::createOrReplace, true},
    {"replacing where no file was leaves none", PngFileMode::createOrReplace, false},
    {"a new file is removed again", PngFileMode::createNew, false},
};

TEST_F(PngWriterTest, AWriteThatFailsPartWayLeavesTheFolderAsItWas) {
    // Noise does not compress, so the encoder writes many blocks and the budget runs out in the middle.
    const SourcePicture source(512, 512, 2048, noisePixel);
    for (const PartWayCase& c : kPartWayCases) {
        const ScratchFolder scratch;
        const std::filesystem::path path = scratch.path / "partial.png";
        // In the cases with an old file, a small 16 by 16 picture is put at the path first, so it
        // can be compared byte for byte afterwards.
        if (c.oldFile) SourcePicture(16, 16, 64, gradient).write(path);
        const std::map<std::wstring, std::string> before = scratch.contents();
        WriteFailure failure;
        const PngStreamFilter filter = [&](IStream* file) {
            // The raw new object gets its first reference from this ComPtr and is freed when the
            // writer drops the stream.
            return Microsoft::WRL::ComPtr<IStream>(new FailingStream(file, 4096, failure));
        };
        try {
            writePngFile(path.wstring(), source.words.data(), 512, 512, 2048, c.mode, filter);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // Any step may report the failure, so only the " failed" ending that all step messages
            // share is checked.
            EXPECT_EQ(message.substr(message.size() - 7), " failed") << c.what << ": " << message;
        }
        EXPECT_TRUE(failure.failed) << c.what;
        // Without bytes already in the file, the cleanup would only be tested on an empty file,
        // not on a half-written one.
        EXPECT_TRUE(failure.fileHadBytes) << c.what << ": the failure came part-way through the file";
        // The folder must match its snapshot: an old file kept as it was, and no new or temporary
        // file in any case.
        EXPECT_EQ(scratch.contents(), before) << c.what;
    }
}

struct BadPicture {
    const char* what;
    bool nullPixels;
    int32_t width;
    int32_t height;
    int32_t rowPitch;
};

// Each of these would read outside the caller's pixels or hand the encoder a size it cannot hold.
const BadPicture kBadPictures[] = {
    {"null pixels", true, 4, 4, 16},
    {"zero width", false, 0, 4, 16},
    {"zero height", false, 4, 0, 16},
    {"negative size", false, -4, -4, 16},
    {"rows shorter than the width", false, 4, 4, 12},
    {"negative pitch", false, 4, 4, -16},
    {"above 4 GiB", false, 65536, 16384, 65536 * 4},
};

// The last case is 65536 * 16384 pixels of 4 bytes, 2^32 bytes, one more than a 32-bit size can
// hold; every case must throw std::invalid_argument.
TEST_F(PngWriterTest, RejectsBadPicturesBeforeTouchingTheFile) {
    // 64 words cover every valid-looking case here: 4 rows of 16 bytes need only 16 of them.
    const std::vector<uint32_t> pixels(64, 0xFFFFFFFFu);
    for (const BadPicture& bad : kBadPictures) {
        const std::filesystem::path path = folder.path / "bad.png";
        EXPECT_THROW(writePng(path.wstring(), bad.nullPixels ? nullptr : pixels.data(), bad.width, bad.height,
                              bad.rowPitch),
                     std::invalid_argument)
            << bad.what;
        // No file at the path shows that the picture was rejected before the file was opened.
        EXPECT_FALSE(std::filesystem::exists(path)) << bad.what;
    }
}

}  // namespace
