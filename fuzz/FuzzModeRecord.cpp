// A stored mode record (JSON in the preference store), read back, written and read again: what is
// read must survive its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Quiet.hpp"
#include "catalogue/ThreeModeInfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    const auto info = ThreeModeInfo::fromJson(std::string(reinterpret_cast<const char*>(data), size));
    if (!info) return 0;
    const std::string once = info->toJson();
    const auto again = ThreeModeInfo::fromJson(once);
    if (!again || again->toJson() != once) std::abort();
    return 0;
}
