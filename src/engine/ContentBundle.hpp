#pragma once
// A content bundle: a zip archive opened from bytes in memory (it is never written out in plain
// form). Every open bundle is kept in a process-wide registry so that all of them, and the assets
// read from them, can be released together.
//
// A bundle comes from a download, so nothing in it is trusted: an entry may declare at most
// "bundleEntryMaxBytes" and all of them together "bundleTotalMaxBytes", or the bundle does not open;
// an entry is read in pieces into memory that grows with what has come out, never past its declared
// size, and to its end, so that its CRC is checked; two entries of one name refuse the bundle. An
// archive with no entry does not open, one with bytes before it does. Running out of memory is a
// failed load with one log line, never an abort.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Files.hpp"

namespace engine {

class AudioClip;
class Chart;

class ContentBundle {
public:
    // nullptr, with one log line, when the bytes are not a zip archive or declare more than the
    // limits allow.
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
    // The whole entry; none, with one log line, when it is missing or damaged.
    [[nodiscard]] std::optional<Bytes> readAll(const std::string& entry) const;
    // Reads every entry to its end without keeping it: true when none is damaged (else one log
    // line for the first that is).
    [[nodiscard]] bool verifyAll() const;

    // The chart `<assetName>.chart.json` with the MP3 it names, both from this bundle.
    [[nodiscard]] std::shared_ptr<Chart> loadChart(const std::string& assetName);
    // Closes this bundle and drops it from the registry.
    void unload(bool unloadLoadedAssets);

    struct Limits {
        std::uint64_t entryBytes = 0; // bytes an entry may declare
        std::uint64_t totalBytes = 0; // bytes all entries together may declare
    };
    // From the settings' bundle caps (Settings::BUNDLE_ENTRY_MAX_BYTES, BUNDLE_TOTAL_MAX_BYTES).
    static Limits limits();

private:
    ContentBundle() = default;
    void close(bool unloadLoadedAssets);
    // Lists the entries; empty when every one's declared size is within the limits, else what is not.
    std::string indexEntries();
    std::shared_ptr<Chart> parseChart(const std::string& assetName);
    struct Entry;
    const Entry* find(const std::string& entry) const;
    // Reads `e` to its end, handing each piece to `take`; empty on success, else what is wrong.
    template <class Take>
    std::string readEntry(const Entry& e, Take&& take) const;

    struct Reader; // minizip's view of bytes_
    std::string name_;
    Bytes bytes_; // the archive, read in place
    std::unique_ptr<Reader> reader_;
    void* archive_ = nullptr; // minizip's unzFile
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<AudioClip>> loadedClips_;
};

} // namespace engine
