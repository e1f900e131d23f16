/*
 * Opens zip archives held in memory, lists and checks their entries, and reads charts and audio
 * out of them. loadFromMemory() gives minizip a set of file callbacks over the bundle's own bytes,
 * has indexEntries() apply the limits, and only then adds the bundle to the registry. Later reads
 * look a name up in that index and pass through readEntry(), which streams pieces to its caller.
 * The registry is shared by the process and guarded by a mutex; a bundle's archive handle and its
 * read position have no lock of their own.
 */
#include "engine/ContentBundle.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include <minizip/unzip.h>

#include "engine/Log.hpp"
#include "engine/Resources.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/timeline/Chart.hpp"

namespace engine {

namespace {

// A local static is built on first use, so the registry works even when called during the start-up
// of other statics.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<ContentBundle>>& registry() {
    static std::vector<std::shared_ptr<ContentBundle>> bundles;
    return bundles;
}

constexpr std::size_t PIECE = 64 * 1024; // bytes asked of minizip at a time

const char* unzipErrorText(int code) {
    switch (code) {
    case UNZ_CRCERROR:
        return "CRC error";
    case UNZ_BADZIPFILE:
        return "not a zip entry it can read";
    case UNZ_ERRNO:
        return "read error";
    case UNZ_PARAMERROR:
    case UNZ_INTERNALERROR:
        return "internal error";
    default: // zlib's errors
        return "its compressed data is damaged";
    }
}

} // namespace

// The archive's bytes as minizip reads a file: opened once, read and sought in place.
struct ContentBundle::Reader {
    // Points at the owning bundle's bytes_, so it must be set before minizip opens the archive and
    // the bytes must stay put until it is closed.
    const Bytes* bytes = nullptr;
    std::uint64_t at = 0; // bytes from the start

    // The opaque pointer is the Reader itself, as functions() sets it. Returning it makes it the
    // stream that the other callbacks receive.
    static voidpf ZCALLBACK open(voidpf opaque, const void*, int) { return opaque; }
    static uLong ZCALLBACK read(voidpf, voidpf stream, void* buf, uLong size) {
        auto& r = *static_cast<Reader*>(stream);
        // With 100 bytes and the position at 90, a request for 64 gives the last 10, and the next
        // one gives 0.
        const std::uint64_t left = r.at < r.bytes->size() ? r.bytes->size() - r.at : 0;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
        std::copy_n(r.bytes->data() + r.at, n, static_cast<std::uint8_t*>(buf));
        r.at += n;
        return static_cast<uLong>(n);
    }
    static uLong ZCALLBACK write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream) { return static_cast<Reader*>(stream)->at; }
    static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto& r = *static_cast<Reader*>(stream);
        const std::uint64_t size = r.bytes->size();
        std::uint64_t base = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            base = r.at;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            base = size;
        else if (origin != ZLIB_FILEFUNC_SEEK_SET)
            return -1;
        // Testing offset first keeps size - offset from wrapping, and the sum is never formed
        // before it is known to fit. With size 100 and base 90, offset 20 is refused because 90 >
        // 80, while offset 10 lands exactly on the end.
        if (offset > size || base > size - offset) return -1;
        r.at = base + offset;
        return 0;
    }
    static int ZCALLBACK close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK error(voidpf, voidpf) { return 0; }

    // The order is that of minizip's struct; the last member is the opaque pointer handed to each
    // callback.
    zlib_filefunc64_def functions() { return {open, read, write, tell, seek, close, error, this}; }
};

// Keeps the archive position of each entry, so that a read can jump straight to it instead of
// having minizip search by name.
struct ContentBundle::Entry {
    std::string name;
    std::uint64_t declared = 0; // bytes, as its central directory record says
    unz64_file_pos at{};
};

ContentBundle::Limits ContentBundle::limits() {
    const Settings& settings = Settings::instance();
    return {settings.byteCap(Settings::BUNDLE_ENTRY_MAX_BYTES), settings.byteCap(Settings::BUNDLE_TOTAL_MAX_BYTES)};
}

std::shared_ptr<ContentBundle> ContentBundle::loadFromMemory(Bytes bytes, const std::string& name) {
    // No bytes are no archive: a bundle always has content.
    if (bytes.empty()) {
        Log::warn("cannot open bundle " + name + ": no bytes");
        return nullptr;
    }
    try {
        // The constructor is private, which std::make_shared could not reach. From here on, each
        // early return destroys the bundle, and its destructor closes the archive if it was
        // opened.
        std::shared_ptr<ContentBundle> bundle(new ContentBundle());
        bundle->name_ = name;
        bundle->bytes_ = std::move(bytes);

        bundle->reader_ = std::make_unique<Reader>();
        // Taken after the bytes have moved into the bundle, which can be neither copied nor moved,
        // so the address stays valid.
        bundle->reader_->bytes = &bundle->bytes_;
        zlib_filefunc64_def functions = bundle->reader_->functions();
        // minizip copies the function table, so a local one is enough; the Reader behind it must
        // live as long as the archive.
        bundle->archive_ = unzOpen2_64(name.c_str(), &functions);
        if (!bundle->archive_) {
            Log::warn("cannot open bundle " + name + ": not a zip archive");
            return nullptr;
        }
        if (const std::string why = bundle->indexEntries(); !why.empty()) {
            Log::warn("cannot open bundle " + name + ": " + why);
            return nullptr;
        }

        // Registration comes last, so a refused bundle is never seen by unloadAllBundles() or
        // counted as open.
        std::lock_guard<std::mutex> lock(registryMutex());
        registry().push_back(bundle);
        return bundle;
    } catch (const std::bad_alloc&) {
        Log::warn("cannot open bundle " + name + ": out of memory");
        return nullptr;
    }
}

std::string ContentBundle::indexEntries() {
    const Limits limit = limits();
    std::uint64_t total = 0;             // bytes
    std::string entryName(0xffff, '\0'); // the longest name a record can hold
    std::unordered_set<std::string> seen;
    for (int rc = unzGoToFirstFile(archive_); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(archive_)) {
        unz_file_info64 info{};
        Entry e;
        if (rc != UNZ_OK ||
            unzGetCurrentFileInfo64(archive_, &info, entryName.data(), static_cast<uLong>(entryName.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(archive_, &e.at) != UNZ_OK)
            return "entry " + std::to_string(entries_.size()) + " has no readable record";
        // The length comes from the record, not from a terminator: minizip adds none when the name
        // fills the whole buffer.
        e.name.assign(entryName.data(), std::min<std::size_t>(info.size_filename, entryName.size()));
        e.declared = info.uncompressed_size;
        // Which of two entries of one name is read would be up to the reader; the tools refuse it.
        if (!seen.insert(e.name).second) return e.name + " is in it twice";
        if (e.declared > limit.entryBytes)
            return e.name + " declares " + std::to_string(e.declared) + " bytes, more than the " +
                   std::to_string(limit.entryBytes) + " bytes an entry may have (" +
                   Settings::BUNDLE_ENTRY_MAX_BYTES.key + ")";
        // The entry's own cap is checked first and the total after each addition, so the sum never
        // exceeds the two limits added together.
        total += e.declared;
        if (total > limit.totalBytes)
            return "its entries declare more than the " + std::to_string(limit.totalBytes) +
                   " bytes a bundle may have (" + Settings::BUNDLE_TOTAL_MAX_BYTES.key + ")";
        entries_.push_back(std::move(e));
    }
    return {};
}

const ContentBundle::Entry* ContentBundle::find(const std::string& entry) const {
    // The pointer returned leads into entries_ and is good only until close() clears the list.
    for (const Entry& e : entries_)
        if (e.name == entry) return &e;
    return nullptr;
}

// minizip never gives more than the entry declares, and checks the CRC when the end is reached.
template <class Take>
std::string ContentBundle::readEntry(const Entry& e, Take&& take) const {
    // A copy, because minizip takes the position through a non-const pointer.
    unz64_file_pos at = e.at;
    if (unzGoToFilePos64(archive_, &at) != UNZ_OK) return "cannot find it";
    // An archive has one current entry at a time, so reads of the same bundle must not overlap,
    // neither from two threads nor from inside take.
    if (const int rc = unzOpenCurrentFile(archive_); rc != UNZ_OK) return unzipErrorText(rc);
    auto piece = std::make_unique<std::uint8_t[]>(PIECE);
    std::uint64_t done = 0; // bytes
    std::string error;
    for (;;) {
        const int got = unzReadCurrentFile(archive_, piece.get(), static_cast<unsigned>(PIECE));
        if (got < 0) {
            error = unzipErrorText(got);
            break;
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
        take(piece.get(), static_cast<std::size_t>(got));
    }
    // Closing is what reports a CRC mismatch, and only once all data has been read. A read error
    // is kept over a short count, and a short count over the result of the close.
    const int closed = unzCloseCurrentFile(archive_);
    if (error.empty() && done != e.declared)
        error = std::to_string(done) + " of the " + std::to_string(e.declared) + " bytes it declares";
    if (error.empty() && closed != UNZ_OK) error = unzipErrorText(closed);
    return error;
}

void ContentBundle::unloadAllBundles(bool unloadLoadedAssets) {
    std::vector<std::shared_ptr<ContentBundle>> all;
    {
        // The list is emptied under the lock but closed after it, so the lock is not held while
        // archives and audio are released. Bundles still referenced elsewhere live on as closed
        // ones.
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

// Can run more than once: after the first time the handle is null and the lists are empty. The
// archive must be closed before reader_ and bytes_ go, since minizip calls back into the Reader
// while closing.
void ContentBundle::close(bool unloadLoadedAssets) {
    if (archive_) {
        unzClose(archive_);
        archive_ = nullptr;
    }
    entries_.clear();
    reader_.reset();
    // Assigning an empty value gives the memory back, where clear() would keep the capacity.
    bytes_ = Bytes();
    // The clips are held weakly, so those already freed are skipped. Without the flag, the
    // remaining ones keep their audio after the bundle is closed.
    if (unloadLoadedAssets)
        for (auto& weak : loadedClips_)
            if (auto clip = weak.lock()) clip->unloadAudioData();
    loadedClips_.clear();
}

void ContentBundle::unload(bool unloadLoadedAssets) {
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // This may drop the last reference to the bundle, so the caller must hold its own
        // shared_ptr for the close() below.
        std::erase_if(registry(), [this](const auto& b) { return b.get() == this; });
    }
    close(unloadLoadedAssets);
}

std::vector<std::string> ContentBundle::entryNames() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.push_back(e.name);
    return names;
}

bool ContentBundle::contains(const std::string& entry) const { return archive_ && find(entry); }

std::optional<Bytes> ContentBundle::readAll(const std::string& entry) const {
    if (!archive_) return std::nullopt;
    const Entry* e = find(entry);
    if (!e) return std::nullopt;
    try {
        // The declared size is taken at once only up to the archive's own size, so a lie costs no
        // more than what we already hold (a stored entry, the most of a bundle, fits exactly).
        // Past that the buffer doubles with what has come out, and takes the declared size once a
        // doubling would reach half of it: never more than four times what has been read.
        const std::uint64_t declared = e->declared;
        Bytes out;
        out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, bytes_.size())));
        const auto take = [&out, declared](const std::uint8_t* data, std::size_t size) {
            // Say the archive has 100 KiB and the entry declares 1000 KiB. Capacity starts at 100
            // KiB, and 64 KiB pieces raise it to 200 and then 400. The next doubling gives 800,
            // which is at least half of 1000, so the full 1000 is reserved.
            if (out.capacity() - out.size() < size) {
                std::uint64_t want = std::max(out.capacity() * 2, out.size() + size);
                if (want * 2 >= declared) want = declared;
                out.reserve(static_cast<std::size_t>(want));
            }
            out.insert(out.end(), data, data + size);
        };
        const std::string error = readEntry(*e, take);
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
    for (const Entry& e : entries_) {
        // The pieces are thrown away, but the data must still be decompressed to the end for the
        // CRC to be checked.
        const std::string error = readEntry(e, [](const std::uint8_t*, std::size_t) {});
        if (!error.empty()) {
            Log::warn("bundle " + name_ + ": " + e.name + " is damaged (" + error + ")");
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
        // readAll() has already logged a damaged entry but is silent about a missing one, so only
        // that case is logged here.
        if (!contains(chartEntry)) Log::warn("bundle " + name_ + " has no chart " + chartEntry);
        return nullptr;
    }
    std::string error;
    // The callback finds the audio by name in this same bundle. It captures locals by reference,
    // so it may be called only while parse() runs. The chart text has been read completely by
    // then, so the audio read does not overlap it.
    auto chart = Chart::parse(
        std::string(text->begin(), text->end()),
        [&](const std::string& audio) -> std::shared_ptr<AudioClip> {
            auto mp3 = readAll(audio);
            if (!mp3) return nullptr;
            auto clip = AudioClip::loadMp3Memory(std::move(*mp3), audio);
            // Remembered so that close(true) can free the audio, without keeping the clip alive.
            if (clip) loadedClips_.push_back(clip);
            return clip;
        },
        assetName, &error);
    if (!chart) Log::warn("cannot load chart from bundle " + name_ + ": " + error);
    return chart;
}

} // namespace engine
