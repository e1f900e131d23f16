#include "engine/ContentBundle.hpp"

#include <algorithm>
#include <mutex>

#include <zip.h>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"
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

} // namespace

std::shared_ptr<ContentBundle> ContentBundle::loadFromMemory(Bytes bytes, const std::string& name) {
    // libzip takes an empty buffer for an empty archive; a bundle always has content.
    if (bytes.empty()) {
        Log::warn("cannot open bundle " + name + ": no bytes");
        return nullptr;
    }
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

    std::lock_guard<std::mutex> lock(registryMutex());
    registry().push_back(bundle);
    return bundle;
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
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    zip_file_t* f = zip_fopen(archive_, entry.c_str(), 0);
    if (!f) return std::nullopt;
    Bytes out(static_cast<std::size_t>(st.size));
    std::size_t done = 0;
    while (done < out.size()) {
        const zip_int64_t got = zip_fread(f, out.data() + done, out.size() - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    zip_fclose(f);
    if (done != out.size()) {
        Log::warn("bundle " + name_ + ": " + entry + " is damaged");
        return std::nullopt;
    }
    return out;
}

std::shared_ptr<Chart> ContentBundle::loadChart(const std::string& assetName) {
    const std::string chartEntry = assetName + Resources::CHART_SUFFIX;
    auto text = readAll(chartEntry);
    if (!text) {
        Log::warn("bundle " + name_ + " has no chart " + chartEntry);
        return nullptr;
    }
    std::string error;
    auto chart = Chart::parse(
        std::string(text->begin(), text->end()),
        [&](const std::string& audio) -> std::shared_ptr<AudioClip> {
            auto mp3 = readAll(audio);
            if (!mp3) return nullptr;
            auto clip = AudioClip::loadMp3Memory(mp3->data(), mp3->size(), audio);
            if (clip) loadedClips_.push_back(clip);
            return clip;
        },
        assetName, &error);
    if (!chart) Log::warn("cannot load chart from bundle " + name_ + ": " + error);
    return chart;
}

} // namespace engine
