/*
 * Walks the arguments two at a time as name/value pairs and fills DemoOptions from them; an
 * unknown name, or a last name left without a value, ends parsing by throwing
 * std::invalid_argument.
 */
#include "app/options.h"

#include <cwchar>
#include <stdexcept>

namespace {

[[noreturn]] void rejectOptions() {
    throw std::invalid_argument(
        "Unknown option; the demo takes --check <folder>, --seconds <n> and --screenshot <png>, for testing");
}

}  // namespace

DemoOptions parseOptions(const std::vector<std::wstring>& arguments) {
    DemoOptions options;
    for (size_t i = 0; i < arguments.size(); i += 2) {
        // An odd count leaves the last name without a value: with three words, the pair at i = 2
        // has no partner and is rejected.
        if (i + 1 >= arguments.size()) rejectOptions();
        const std::wstring& name = arguments[i];
        const std::wstring& value = arguments[i + 1];
        if (name == L"--check") {
            options.checkFolder = value;
        } else if (name == L"--screenshot") {
            options.screenshotFile = value;
        } else if (name == L"--seconds") {
            // The leading number counts; text without one gives 0, which means no limit.
            options.seconds = std::wcstod(value.c_str(), nullptr);
        } else {
            rejectOptions();
        }
    }
    return options;
}
