#pragma once
// A content bundle: a zip archive opened from bytes in memory (it is never written out in plain
// form). Every open bundle is kept in a process-wide registry so that all of them, and the assets
// read from them, can be released together.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Files.hpp"

struct zip;

namespace engine {

class AudioClip;
class Chart;

class ContentBundle {
public:
    // nullptr, with one log line, when the bytes are not a zip archive.
    [[nodiscard]] static std::shared_ptr<ContentBundle> loadFromMemory(Bytes bytes, const std::string& name = "memory");
    // Closes every open bundle; with `unloadLoadedAssets` the audio read from them is freed as
    // well, even where it is still referenced (it then plays silence).
    static void unloadAllBundles(bool unloadLoadedAssets);
    static std::size_t openBundleCount();

    ~ContentBundle();
    ContentBundle(const ContentBundle&) = delete;
    ContentBundle& operator=(const ContentBundle&) = delete;

    const std::string& name() const { return name_; }
    bool isOpen() const { return archive_ != nullptr; }
    std::vector<std::string> entryNames() const;
    bool contains(const std::string& entry) const;
    [[nodiscard]] std::optional<Bytes> readAll(const std::string& entry) const;

    // The chart `<assetName>.chart.json` with the MP3 it names, both from this bundle.
    [[nodiscard]] std::shared_ptr<Chart> loadChart(const std::string& assetName);
    // Closes this bundle and drops it from the registry.
    void unload(bool unloadLoadedAssets);

private:
    ContentBundle() = default;
    void close(bool unloadLoadedAssets);

    std::string name_;
    Bytes bytes_; // the archive; libzip reads it in place
    zip* archive_ = nullptr;
    std::vector<std::weak_ptr<AudioClip>> loadedClips_;
};

} // namespace engine
