/*
 * Searches the scene table's rows in order and returns the index of the first one with the wanted
 * title.
 */
#include "app/scene_slot.h"

#include <cstring>
#include <stdexcept>

#include "engine/target_tables.h"

int32_t findSceneSlot() {
    for (int32_t slot = 0; slot < kSceneSlotCount; ++slot)
        if (std::strcmp(Scenes[slot].title, "Zendrel Pelmor") == 0) return slot;
    throw std::runtime_error("This build has no Zendrel Pelmor");
}
