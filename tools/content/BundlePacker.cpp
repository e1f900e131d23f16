/*
 * Builds and reads zip archives in memory with libzip. Packing writes the entries into a growable
 * memory source, closes the archive to finish it, then reads the bytes back from that same source.
 * Packing a folder collects and sorts the file names, opens the destination, loads the files and
 * hands them to the in-memory packer before committing the result. Unpacking goes the other way,
 * from archive bytes to a list of named entries. Failures come back as an empty optional or false,
 * with the reason in the caller's string if one was given.
 */
#include "content/BundlePacker.hpp"

#include <algorithm>
#include <filesystem>

#include <zip.h>

#include "content/OutputFile.hpp"

namespace tools {
namespace {

constexpr time_t FIXED_MTIME = 1704067200; // 2024-01-01, keeps archives reproducible

// The size test must come first, since the unsigned subtraction would wrap for a short name.
// "song.mp3" compares its 4 characters from position 4. Case counts, so "SONG.MP3" does not match
// ".mp3".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string zipError(zip_t* za) { return za ? zip_strerror(za) : "zip error"; }

} // namespace

std::optional<engine::Bytes> BundlePacker::pack(const std::vector<BundleEntry>& entries, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<engine::Bytes> {
        if (error) *error = why;
        return std::nullopt;
    };
    zip_error_t zerr;
    zip_error_init(&zerr);
    // A null pointer with length 0 gives an empty buffer that libzip grows as it writes.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!src) return fail("cannot create a zip buffer");
    // On success the archive takes over `src`; on failure it still belongs to this function and
    // has to be freed here.
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_source_free(src);
        return fail("cannot open a zip buffer");
    }
    // This second reference means every exit below frees `src` once, besides closing or discarding
    // the archive.
    zip_source_keep(src); // read the finished archive back after zip_close
    for (const auto& e : entries) {
        // The final 0 leaves the bytes with the caller. libzip does not copy them, so `entries`
        // must stay unchanged until zip_close has read them.
        zip_source_t* data = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        if (!data) {
            const std::string why = zipError(za);
            zip_discard(za);
            zip_source_free(src);
            return fail(why);
        }
        // A repeated name replaces the earlier entry, so the last one wins. A successful add takes
        // over `data`; after a failed one it must be freed here.
        const zip_int64_t idx = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(data);
            const std::string why = "cannot add " + e.name + ": " + zipError(za);
            zip_discard(za);
            zip_source_free(src);
            return fail(why);
        }
        const bool store = endsWith(e.name, ".mp3");
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), FIXED_MTIME, 0);
    }
    // Compression and writing happen here, not in the loop. A failed close leaves the archive
    // open, so it still has to be discarded.
    if (zip_close(za) != 0) {
        const std::string why = zipError(za);
        zip_discard(za);
        zip_source_free(src);
        return fail(why);
    }
    engine::Bytes out;
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        out.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
        // A short read empties `out`, so it ends in the same error as a source that would not
        // open.
        if (size > 0 && zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size)) != size) out.clear();
        zip_source_close(src);
    }
    zip_source_free(src);
    if (out.empty()) return fail("cannot read the finished archive");
    return out;
}

bool BundlePacker::packDirectory(const std::string& dir, const std::string& outZip, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (error) *error = dir + " is not a folder";
        return false;
    }
    std::vector<std::string> names;
    for (const auto& it : fs::recursive_directory_iterator(dir, ec))
        if (it.is_regular_file()) names.push_back(fs::relative(it.path(), dir).generic_string());
    // Directory iteration has no specified order; sorting makes the entry order depend on the
    // names alone.
    std::sort(names.begin(), names.end());
    // After the walk, so the temporary beside an output inside `dir` is not packed into itself.
    auto out = OutputFile::open(outZip, error);
    // From here an early return destroys `out`, which removes the temporary and leaves an existing
    // archive as it was.
    if (!out) return false;
    std::vector<BundleEntry> entries;
    for (const auto& name : names) {
        auto bytes = engine::Files::readAll((fs::path(dir) / name).string());
        if (!bytes) {
            if (error) *error = "cannot read " + name;
            return false;
        }
        entries.push_back({name, std::move(*bytes)});
    }
    auto zip = pack(entries, error);
    if (!zip) return false;
    if (!out->write(zip->data(), zip->size())) {
        if (error) *error = "cannot write " + outZip;
        return false;
    }
    return out->commit(error);
}

std::optional<std::vector<BundleEntry>> BundlePacker::unpack(const engine::Bytes& bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<BundleEntry>> {
        if (error) *error = why;
        return std::nullopt;
    };
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
    if (!src) return fail("cannot wrap the archive bytes");
    // ZIP_CHECKCONS makes the open fail when the archive's headers disagree with each other,
    // before any entry is read.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!za) {
        zip_source_free(src);
        return fail("not a zip archive");
    }
    std::vector<BundleEntry> entries;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            zip_close(za);
            return fail(std::string("cannot open ") + st.name);
        }
        BundleEntry e;
        e.name = st.name;
        e.bytes.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t got = zip_fread(f, e.bytes.data(), st.size);
        zip_fclose(f);
        // One incomplete entry rejects the whole archive, so no partial list is returned.
        if (got != static_cast<zip_int64_t>(st.size)) {
            zip_close(za);
            return fail(std::string("cannot read ") + st.name);
        }
        entries.push_back(std::move(e));
    }
    // Closing also releases `src`, which the archive has owned since it was opened.
    zip_close(za);
    return entries;
}

} // namespace tools
