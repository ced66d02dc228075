/*
 * Turns a failed HRESULT into a labelled message and throws it as std::runtime_error.
 */
#include "present/step_error.h"

#include <cstdio>
#include <stdexcept>

std::string stepErrorMessage(const char* label, HRESULT result) {
    char message[160];
    // The code prints as eight hex digits, for example 0x80004005.
    std::snprintf(message, sizeof message, "%s failed (0x%08lX)", label, static_cast<unsigned long>(result));
    return message;
}

void throwIfFailed(HRESULT result, const char* label) {
    if (FAILED(result)) throw std::runtime_error(stepErrorMessage(label, result));
}
