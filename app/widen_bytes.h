#pragma once

#include <string>

// Each byte becomes one character; nothing outside ASCII is decoded. For the program's own
// texts (exception messages, build names), which are ASCII.
inline std::wstring widenBytes(const char* text) {
    std::wstring wide;
    for (const char* p = text; *p; ++p) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return wide;
}
