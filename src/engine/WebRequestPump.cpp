/*
 * Each step advances the process-wide web requests, whatever phase is passed.
 */
#include "engine/WebRequestPump.hpp"

#include "engine/WebRequest.hpp"

namespace engine {

void WebRequestPump::step(FramePhase) { WebRequest::pollAll(); }

} // namespace engine
