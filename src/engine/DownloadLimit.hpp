#pragma once
// The largest file a download may bring, in one place for the web download (which stops a longer
// body) and the readers of what downloads stored (which refuse a larger file without reading it).
#include <algorithm>
#include <cstdint>

#include "engine/Settings.hpp"

namespace engine {

struct DownloadLimit {
    static constexpr int DEFAULT_MIB = 256;

    // Bytes, from the setting "downloadMaxMiB".
    static std::uint64_t maxBytes() {
        return static_cast<std::uint64_t>(std::max(1, Settings::instance().getInt("downloadMaxMiB", DEFAULT_MIB)))
               << 20;
    }
};

} // namespace engine
