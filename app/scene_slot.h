#pragma once

#include <cstdint>

// The slot of the scene table titled "Zendrel Pelmor"; std::runtime_error
// "This build has no Zendrel Pelmor" when no row carries that title.
int32_t findSceneSlot();
