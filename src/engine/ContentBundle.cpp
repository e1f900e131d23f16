#include "engine/ContentBundle.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include <zip.h>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/timeline/Chart.hpp"

namespace engine {

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<ContentBundle>>& registry() {
    static std::vector<std::shared_ptr<ContentBundle>> bundles;
    return bundles;
}

std::string zipErrorText(zip_error_t& err) {
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

constexpr std::size_t PIECE = 64 * 1024; // bytes asked of libzip at a time

// Reads entry `index` to its end, handing each piece to `take`: libzip checks the CRC only when the
// end is reached. The declared size bounds the read, since libzip lets a deflate stream inflate
// past it. Empty on success, else what is wrong.
template <class Take>
std::string readEntry(zip_t* archive, zip_uint64_t index, std::uint64_t declared, Take&& take) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return zip_strerror(archive);
    auto piece = std::make_unique<std::uint8_t[]>(PIECE);
    std::uint64_t done = 0; // bytes
    std::string error;
    for (;;) {
        const zip_int64_t got = zip_fread(file, piece.get(), PIECE);
        if (got < 0) {
            error = zip_file_strerror(file);
            break;
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
        if (done > declared) {
            error = "more than the " + std::to_string(declared) + " bytes it declares";
            break;
        }
        take(piece.get(), static_cast<std::size_t>(got));
    }
    zip_fclose(file);
    if (error.empty() && done != declared)
        error = std::to_string(done) + " of the " + std::to_string(declared) + " bytes it declares";
    return error;
}

bool statEntry(zip_t* archive, zip_uint64_t index, zip_stat_t& st) {
    zip_stat_init(&st);
    return zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_NAME);
}

} // namespace

ContentBundle::Limits ContentBundle::limits() {
    const Settings& settings = Settings::instance();
    return {settings.byteCap(Settings::BUNDLE_ENTRY_MAX_BYTES), settings.byteCap(Settings::BUNDLE_TOTAL_MAX_BYTES)};
}

std::shared_ptr<ContentBundle> ContentBundle::loadFromMemory(Bytes bytes, const std::string& name) {
    // libzip takes an empty buffer for an empty archive; a bundle always has content.
    if (bytes.empty()) {
        Log::warn("cannot open bundle " + name + ": no bytes");
        return nullptr;
    }
    try {
        std::shared_ptr<ContentBundle> bundle(new ContentBundle());
        bundle->name_ = name;
        bundle->bytes_ = std::move(bytes);

        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src = zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &err);
        if (!src) {
            Log::warn("cannot open bundle " + name + ": " + zipErrorText(err));
            return nullptr;
        }
        zip_t* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!archive) {
            zip_source_free(src);
            Log::warn("cannot open bundle " + name + ": " + zipErrorText(err));
            return nullptr;
        }
        zip_error_fini(&err);
        bundle->archive_ = archive;
        if (const std::string why = bundle->checkDeclaredSizes(); !why.empty()) {
            Log::warn("cannot open bundle " + name + ": " + why);
            return nullptr;
        }

        std::lock_guard<std::mutex> lock(registryMutex());
        registry().push_back(bundle);
        return bundle;
    } catch (const std::bad_alloc&) {
        Log::warn("cannot open bundle " + name + ": out of memory");
        return nullptr;
    }
}

std::string ContentBundle::checkDeclaredSizes() const {
    const Limits limit = limits();
    std::uint64_t total = 0; // bytes
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (!statEntry(archive_, static_cast<zip_uint64_t>(i), st))
            return "entry " + std::to_string(i) + " has no name or size";
        if (st.size > limit.entryBytes)
            return std::string(st.name) + " declares " + std::to_string(st.size) + " bytes, more than the " +
                   std::to_string(limit.entryBytes) + " bytes an entry may have (" +
                   Settings::BUNDLE_ENTRY_MAX_BYTES.key + ")";
        total += st.size;
        if (total > limit.totalBytes)
            return "its entries declare more than the " + std::to_string(limit.totalBytes) +
                   " bytes a bundle may have (" + Settings::BUNDLE_TOTAL_MAX_BYTES.key + ")";
    }
    return {};
}

void ContentBundle::unloadAllBundles(bool unloadLoadedAssets) {
    std::vector<std::shared_ptr<ContentBundle>> all;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        all.swap(registry());
    }
    for (auto& b : all) b->close(unloadLoadedAssets);
}

std::size_t ContentBundle::openBundleCount() {
    std::lock_guard<std::mutex> lock(registryMutex());
    return registry().size();
}

ContentBundle::~ContentBundle() { close(false); }

void ContentBundle::close(bool unloadLoadedAssets) {
    if (archive_) {
        zip_discard(archive_); // read-only: nothing to write back
        archive_ = nullptr;
    }
    bytes_ = Bytes();
    if (unloadLoadedAssets)
        for (auto& weak : loadedClips_)
            if (auto clip = weak.lock()) clip->unloadAudioData();
    loadedClips_.clear();
}

void ContentBundle::unload(bool unloadLoadedAssets) {
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        std::erase_if(registry(), [this](const auto& b) { return b.get() == this; });
    }
    close(unloadLoadedAssets);
}

std::vector<std::string> ContentBundle::entryNames() const {
    std::vector<std::string> names;
    if (!archive_) return names;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char* entry = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(entry);
    return names;
}

bool ContentBundle::contains(const std::string& entry) const {
    return archive_ && zip_name_locate(archive_, entry.c_str(), 0) >= 0;
}

std::optional<Bytes> ContentBundle::readAll(const std::string& entry) const {
    if (!archive_) return std::nullopt;
    const zip_int64_t index = zip_name_locate(archive_, entry.c_str(), 0);
    zip_stat_t st;
    if (index < 0 || !statEntry(archive_, static_cast<zip_uint64_t>(index), st)) return std::nullopt;
    try {
        // The declared size is taken at once only up to the archive's own size, so a lie costs no
        // more than what we already hold (a stored entry, the most of a bundle, fits exactly).
        // Past that the buffer doubles with what has come out, and takes the declared size once a
        // doubling would reach half of it: never more than four times what has been read.
        const std::uint64_t declared = st.size;
        Bytes out;
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, bytes_.size())));
        const auto take = [&out, declared](const std::uint8_t* data, std::size_t size) {
            if (out.capacity() - out.size() < size) {
                std::uint64_t want = std::max(out.capacity() * 2, out.size() + size);
                if (want * 2 >= declared) want = declared;
                out.reserve(static_cast<std::size_t>(want));
            }
            out.insert(out.end(), data, data + size);
        };
        const std::string error = readEntry(archive_, static_cast<zip_uint64_t>(index), declared, take);
        if (!error.empty()) {
            Log::warn("bundle " + name_ + ": " + entry + " is damaged (" + error + ")");
            return std::nullopt;
        }
        return out;
    } catch (const std::bad_alloc&) {
        Log::warn("bundle " + name_ + ": out of memory reading " + entry);
        return std::nullopt;
    }
}

bool ContentBundle::verifyAll() const {
    if (!archive_) return false;
    const zip_int64_t n = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (!statEntry(archive_, static_cast<zip_uint64_t>(i), st)) return false;
        const std::string error =
            readEntry(archive_, static_cast<zip_uint64_t>(i), st.size, [](const std::uint8_t*, std::size_t) {});
        if (!error.empty()) {
            Log::warn("bundle " + name_ + ": " + st.name + " is damaged (" + error + ")");
            return false;
        }
    }
    return true;
}

std::shared_ptr<Chart> ContentBundle::loadChart(const std::string& assetName) {
    try {
        return parseChart(assetName);
    } catch (const std::bad_alloc&) {
        Log::warn("cannot load chart from bundle " + name_ + ": out of memory");
        return nullptr;
    }
}

std::shared_ptr<Chart> ContentBundle::parseChart(const std::string& assetName) {
    const std::string chartEntry = assetName + Resources::CHART_SUFFIX;
    auto text = readAll(chartEntry);
    if (!text) {
        if (!contains(chartEntry)) Log::warn("bundle " + name_ + " has no chart " + chartEntry);
        return nullptr;
    }
    std::string error;
    auto chart = Chart::parse(
        std::string(text->begin(), text->end()),
        [&](const std::string& audio) -> std::shared_ptr<AudioClip> {
            auto mp3 = readAll(audio);
            if (!mp3) return nullptr;
            auto clip = AudioClip::loadMp3Memory(std::move(*mp3), audio);
            if (clip) loadedClips_.push_back(clip);
            return clip;
        },
        assetName, &error);
    if (!chart) Log::warn("cannot load chart from bundle " + name_ + ": " + error);
    return chart;
}

} // namespace engine
