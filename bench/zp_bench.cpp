// Renders a fixed stretch of the flight through the engine with each kernel build the processor
// supports and prints every build's throughput. It measures; it asserts nothing.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/render_engine.h"
#include "engine/target_tables.h"

namespace {

// Settings of one run, filled by parseBenchOptions; the defaults give 5 scene times × 4 frames, 20
// timed frames of 1280 × 720 per build and mode.
struct BenchOptions {
    std::vector<std::string> targets;  // empty: every build the processor supports
    int32_t width = 1280;
    int32_t height = 720;
    int workers = 0;                   // 0: one per logical processor
    int framesPerTime = 4;
    std::vector<double> times{0.0, 30.0, 47.5, 92.5, 137.5};
    std::string frameFolder;           // when set, one PPM per build, time and mode
};

const char kUsage[] =
    "zp-bench [--targets scalar,avx2,...] [--size 1280x720] [--workers n] [--frames n]\n"
    "         [--times 0,30,47.5] [--write folder]\n";

// Splits at commas and drops empty pieces: "avx2,,scalar," gives avx2 and scalar, and empty text
// gives nothing.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Reads argv from index 1 as name/value pairs; a name without a value, an unknown name or a size
// that is not two numbers throws with the usage text, which main prints.
BenchOptions parseBenchOptions(int argc, char** argv) {
    BenchOptions o;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument(kUsage);
        const std::string value = argv[i + 1];
        if (name == "--targets") {
            o.targets = splitList(value);
        } else if (name == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2) throw std::invalid_argument(kUsage);
        } else if (name == "--workers") {
            // atoi gives 0 for text without a number, and limitWorkers then leaves the affinity
            // untouched.
            o.workers = std::atoi(value.c_str());
        } else if (name == "--frames") {
            o.framesPerTime = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--times") {
            // The list replaces the defaults instead of extending them; pieces without a number
            // become time 0.
            o.times.clear();
            for (const std::string& t : splitList(value)) o.times.push_back(std::atof(t.c_str()));
        } else if (name == "--write") {
            o.frameFolder = value;
        } else {
            throw std::invalid_argument(kUsage);
        }
    }
    return o;
}

// Restricts the process to its first n processors, so the engine starts n workers.
void limitWorkers(int n) {
    DWORD_PTR process = 0, system = 0;
    if (n <= 0 || !GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return;
    DWORD_PTR mask = 0;
    int kept = 0;
    // Keeps the lowest n set bits of the process mask: mask 0xF0 with n = 2 becomes 0x30. When n
    // exceeds the set bits, all of them stay.
    for (int bit = 0; bit < 64 && kept < n; ++bit)
        if (process & (DWORD_PTR{1} << bit)) {
            mask |= DWORD_PTR{1} << bit;
            ++kept;
        }
    SetProcessAffinityMask(GetCurrentProcess(), mask);
}

// A build counts only when it has both the full and the adaptive kernel for the scene, because
// main measures each build in both modes.
bool buildRenders(int target) {
    return CompiledTargets[target].renderTile[kSceneSlotPelmor] && CompiledTargets[target].renderTileAdaptive[kSceneSlotPelmor];
}

// A binary PPM of a frame, top row first.
void writePpm(const std::string& path, const FrameResult& f) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << f.width << " " << f.height << "\n255\n";
    std::vector<char> row(static_cast<size_t>(f.width) * 3);
    // Source rows are walked from last to first because the frame's rows run bottom-up; rowPitch
    // is added as bytes.
    for (int32_t y = f.height - 1; y >= 0; --y) {
        const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(f.pixels) +
                                                            static_cast<int64_t>(y) * f.rowPitch);
        for (int32_t x = 0; x < f.width; ++x) {
            // Bits 16–23, 8–15 and 0–7 become the three PPM channels in that order; the top byte
            // is dropped.
            row[3 * x] = static_cast<char>(src[x] >> 16);
            row[3 * x + 1] = static_cast<char>(src[x] >> 8);
            row[3 * x + 2] = static_cast<char>(src[x]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

// User plus kernel time of every thread of the process so far, in seconds.
double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // 25,000,000 ticks are 2.5 s.
    return (ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns units
}

// Throughput of one stretch: megapixels per second of wall time, and per second of processor
// time spent by the whole process (comparable across runs on a shared machine).
struct Throughput {
    double wall = 0.0;
    double cpu = 0.0;
};

// Renders every frame of the stretch, two frames in flight.
Throughput measure(RenderEngine& engine, const BenchOptions& o, int target, bool adaptive) {
    FrameRequest r;
    r.sceneSlot = kSceneSlotPelmor;
    r.targetName = TargetNames[target];
    r.allowUnsupported = false;
    r.width = o.width;
    r.height = o.height;
    r.adaptive = adaptive;
    // Warm-up: binds the build and decodes the textures outside the timed stretch.
    submitFrame(engine, r);
    waitFrame(engine);

    int64_t pixels = 0;
    // Both clocks start after the warm-up frame has returned, so neither counts it.
    const double cpuStart = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (double time : o.times) {
        for (int k = 0; k < o.framesPerTime; ++k) {
            // Frames of one time are a sixtieth of a second apart: time 30 with 4 frames renders
            // 30, 30.0167, 30.0333 and 30.05.
            r.time = time + k / 60.0;
            r.frameNumber += 1;
            submitFrame(engine, r);
            // Once two frames are queued, the oldest is waited for before the next submit, so at
            // most two are in flight.
            if (engine.inFlight == 2) pixels += waitFrame(engine).pixelCount;
        }
        // The queue is drained at the end of each time, and only frames finished here are written;
        // the file name has no frame index, so the last frame written for a time is the one that
        // stays.
        while (engine.inFlight > 0) {
            const FrameResult f = waitFrame(engine);
            pixels += f.pixelCount;
            if (!o.frameFolder.empty()) {
                char name[160];
                // %06.2f pads the time to six characters: 47.5 becomes 047.50.
                std::snprintf(name, sizeof name, "%s/%s-%s-%06.2f.ppm", o.frameFolder.c_str(), TargetNames[target],
                              adaptive ? "adaptive" : "full", time);
                writePpm(name, f);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    const double megapixels = static_cast<double>(pixels) / 1e6;
    // Twenty frames of 921,600 pixels are 18.432 Mpx; over 0.5 s of wall time that is 36.864
    // Mpx/s. CPU throughput is 0 when no processor time was recorded.
    return {megapixels / seconds, cpuSeconds > 0.0 ? megapixels / cpuSeconds : 0.0};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const BenchOptions o = parseBenchOptions(argc, argv);
        limitWorkers(o.workers);
        RenderEngineHandle engine = createRenderEngine();
        const int processorLevel = processorTargetLevel();
        std::printf("%dx%d, %zu scene times x %d frames, processor level %s\n", o.width, o.height, o.times.size(),
                    o.framesPerTime, TargetNames[processorLevel]);
        for (int t = 0; t < kTargetCount; ++t) {
            // Without --targets, every build indexed at or below the processor level is wanted;
            // with it, only builds named there, which may include ones above the level.
            bool wanted = o.targets.empty() ? t <= processorLevel : false;
            for (const std::string& name : o.targets) wanted |= name == TargetNames[t];
            if (!wanted) continue;
            if (t > processorLevel) {
                std::printf("%-10s not supported by this processor\n", TargetNames[t]);
                continue;
            }
            if (!buildRenders(t)) {
                std::printf("%-10s not built\n", TargetNames[t]);
                continue;
            }
            // Full mode is measured first, then adaptive, each with its own warm-up frame.
            const Throughput full = measure(*engine, o, t, false);
            const Throughput adaptive = measure(*engine, o, t, true);
            std::printf("%-10s %3u workers  full %9.2f Mpix/s %7.3f Mpix/cpu-s  adaptive %9.2f Mpix/s %7.3f Mpix/cpu-s\n",
                        TargetNames[t], engine->pool.workerCount(), full.wall, full.cpu, adaptive.wall, adaptive.cpu);
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
