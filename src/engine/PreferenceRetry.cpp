/*
 * Forwards every step to the shared store, whatever the phase.
 */
#include "engine/PreferenceRetry.hpp"

#include "engine/PreferenceStore.hpp"

namespace engine {

void PreferenceRetry::step(FramePhase) { PreferenceStore::instance().retryPending(); }

} // namespace engine
