#pragma once
// The fuzz targets run millions of inputs, nearly all refused with a log line: the log stays off.
#include "engine/Log.hpp"

namespace fuzz {
inline void quiet() {
    static const bool once = (engine::Log::setLevel("off"), true);
    (void)once;
}
} // namespace fuzz
