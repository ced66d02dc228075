#include "app/report_file.h"

ReportFile::ReportFile(const std::filesystem::path& path) : file(path) {
    if (file.created()) out.open(file.temporary(), std::ios::out | std::ios::trunc);
}

ReportFile::~ReportFile() {
    // Closing flushes the last lines; it fails too when the file never opened.
    out.close();
    if (!out.fail()) file.commit();
}
