#pragma once
// Song bundles: zip archives (libzip) with files at the archive root. MP3s are stored, since they
// do not shrink, and everything carries a fixed time stamp so the same input gives the same bytes.
#include <optional>
#include <string>
#include <vector>

#include "engine/Files.hpp"

namespace tools {

struct BundleEntry {
    std::string name; // path inside the archive
    engine::Bytes bytes;
};

class BundlePacker {
public:
    [[nodiscard]] static std::optional<engine::Bytes> pack(const std::vector<BundleEntry>& entries,
                                                           std::string* error = nullptr);
    // Every regular file under `dir`, named by its path relative to `dir`, in sorted order, into
    // `outZip` (a regular file or "-", see OutputFile).
    [[nodiscard]] static bool packDirectory(const std::string& dir, const std::string& outZip,
                                            std::string* error = nullptr);
    [[nodiscard]] static std::optional<std::vector<BundleEntry>> unpack(const engine::Bytes& zip,
                                                                        std::string* error = nullptr);
};

} // namespace tools
