/*
 * Move-assignment first destroys the window this object holds, then takes over the other's handle
 * and empties the other.
 */
#include "app/owned_window.h"

OwnedWindow& OwnedWindow::operator=(OwnedWindow&& other) noexcept {
    if (this != &other) {
        destroy();
        handle = other.handle;
        other.handle = nullptr;
    }
    return *this;
}

void OwnedWindow::destroy() {
    if (!handle) return;
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
    handle = nullptr;
}
