#pragma once

#include <filesystem>

// A new file that takes the place of the file at a target path only once it is complete, so that
// a write that fails part-way leaves the old file as it was.
//
// The constructor creates an empty temporary in the target's folder, named after the target with
// the process id, a counter and ".tmp" appended. It is created only if no file has that name, so it
// never is the target, an existing file or another writer's temporary. Write it through its path,
// close it, then commit. A temporary that was not committed is removed on destruction.
class ReplacingFile {
public:
    explicit ReplacingFile(std::filesystem::path target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when no temporary could be created (the folder is missing, say).
    bool created() const { return !temporaryPath.empty(); }
    const std::filesystem::path& temporary() const { return temporaryPath; }

    // Writes the closed temporary's data through to the disk, then moves it over the target, the
    // move written through as well. Returns false when either fails: the temporary is then removed
    // and the target stays as it was.
    bool commit();

private:
    std::filesystem::path target;
    std::filesystem::path temporaryPath;  // empty when none was created, and once committed
};
