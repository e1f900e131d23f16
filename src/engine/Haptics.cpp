/*
 * Holds the process's one pointer to the current motor, null until set and never owned here.
 */
#include "engine/Haptics.hpp"

namespace engine {

namespace {
Haptics*& slot() {
    static Haptics* h = nullptr;
    return h;
}
} // namespace

Haptics* Haptics::current() { return slot(); }

void Haptics::setCurrent(Haptics* haptics) { slot() = haptics; }

} // namespace engine
