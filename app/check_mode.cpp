/*
 * Runs the check without a window. It renders four stills of the scene at a fixed time and size:
 * with no camera, with the scene's own pose fed back as an override, with a flown pose, and again
 * with no camera. It saves three of them as PNG files and writes the measurements to the report.
 * The scene pose comes from the compiled target's camera entry for the found scene slot, and
 * checkPoses derives both the flown pose and the round-trip difference from it.
 */
#include "app/check_mode.h"

#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/check_compare.h"
#include "app/check_poses.h"
#include "app/check_report.h"
#include "app/report_file.h"
#include "app/scene_slot.h"
#include "app/still.h"
#include "engine/cpu_features.h"
#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "present/png_writer.h"

int runCheck(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for a folder that already exists, so only a real failure
    // throws here.
    if (error) throw std::filesystem::filesystem_error("create_directories", folder, error);

    // The report replaces an old one when the check ends, with the lines written by then; after a
    // failed write the old one stays. A report that cannot be written is lost, and the check still
    // runs and returns its result.
    ReportFile report(folder / "check.txt");

    const int32_t slot = findSceneSlot();
    RenderEngineHandle engine = createRenderEngine();
    const int target = processorTargetLevel();
    // The header is written before any rendering, so a report cut short by a throw still names the
    // target and thread count.
    writeCheckHeader(report.stream(), TargetNames[target], static_cast<int32_t>(engine->pool.workerCount()));

    const SceneCameraEntry sceneCamera = CompiledTargets[target].sceneCamera[slot];
    if (!sceneCamera) throw std::runtime_error("Zendrel Pelmor reports no camera");
    CameraPose scenePose{};
    sceneCamera(static_cast<float>(kCheckSceneTime), &scenePose);
    const CheckPoses poses = checkPoses(scenePose);

    auto still = [&](const CameraPose* camera) {
        return renderStill(*engine, slot, kCheckSceneTime, camera, kCheckWidth, kCheckHeight, true);
    };
    const std::vector<uint32_t> own = still(nullptr);
    const std::vector<uint32_t> passed = still(&scenePose);
    const std::vector<uint32_t> flown = still(&poses.flown);
    // Rendered last, after both override renders, so that comparing it with the first still shows
    // whether the overrides changed what a plain render produces.
    const std::vector<uint32_t> again = still(nullptr);

    // Four bytes per pixel, matching the packed uint32_t stills; the again still is only compared,
    // never saved.
    const int32_t pitch = kCheckWidth * 4;
    writePng((folder / "own.png").wstring(), own.data(), kCheckWidth, kCheckHeight, pitch);
    writePng((folder / "passed.png").wstring(), passed.data(), kCheckWidth, kCheckHeight, pitch);
    writePng((folder / "flown.png").wstring(), flown.data(), kCheckWidth, kCheckHeight, pitch);

    const CheckMeasurements measured = measureStills(poses.poseDifference, own, passed, flown, again);
    const bool pass = checkPasses(measured);
    writeCheckResults(report.stream(), measured, pass);
    return pass ? 0 : 1;
}
