#pragma once

#include <filesystem>
#include <fstream>
#include <ostream>

#include "present/replacing_file.h"

// The check's report file, written through a text-mode stream, so that lines end in CR LF, into a
// temporary beside the path. When it closes, also when the check ends part-way by an exception,
// the lines written so far replace the old report. After a failed write (a full disk, say) the old
// report stays as it was and the temporary is removed. A report that cannot be created is not
// reported: what is written to it goes nowhere.
class ReportFile {
public:
    explicit ReportFile(const std::filesystem::path& path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    std::ostream& stream() { return out; }

private:
    ReplacingFile file;
    std::ofstream out;
};
