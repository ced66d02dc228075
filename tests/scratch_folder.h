#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

// A fresh, empty folder under the temporary folder, removed with its contents on destruction.
// The process id and a counter keep the folders of tests running side by side apart.
struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("zp-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // What the folder holds: each entry's name with its bytes, or "<folder>" for a folder. A file
    // left behind, or one changed by a byte, shows as a difference.
    std::map<std::wstring, std::string> contents() const {
        std::map<std::wstring, std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            std::string& bytes = entries[entry.path().filename().wstring()];
            if (entry.is_directory()) {
                bytes = "<folder>";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return entries;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};
