#pragma once
// Whole-file reads and writes and the persistent data folder. Game code reads and writes files
// only through here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

using Bytes = std::vector<std::uint8_t>;

class Files {
public:
    // The folder where the game keeps what it stores between runs (no trailing slash).
    static const std::string& persistentDataPath();
    static void setPersistentDataPath(const std::string& dir); // creates it if needed

    [[nodiscard]] static bool exists(const std::string& path);
    // Deletes a file; true when it is gone (also when it was never there).
    static bool remove(const std::string& path);
    // Bytes in the file; none when there is no such file.
    [[nodiscard]] static std::optional<std::uint64_t> size(const std::string& path);
    [[nodiscard]] static std::optional<Bytes> readAll(const std::string& path);
    [[nodiscard]] static std::optional<std::string> readText(const std::string& path);
    // The whole of a regular file no longer than `maxBytes`; nullopt, with the reason in *error,
    // for a missing file, a folder, a device or pipe (/dev/zero never ends), or a longer file. It
    // never holds more than maxBytes + 1 bytes, even of a file that grows while it is read.
    [[nodiscard]] static std::optional<std::string> readTextAtMost(const std::string& path, std::size_t maxBytes,
                                                                   std::string* error = nullptr);
    // Writes to a temporary name beside the target and renames it into place, so a crash never
    // leaves a truncated file under the final name. Returns false (and logs) on failure.
    [[nodiscard]] static bool writeAllAtomic(const std::string& path, const void* data, std::size_t size);
    [[nodiscard]] static bool writeAllAtomic(const std::string& path, const Bytes& data) {
        return writeAllAtomic(path, data.data(), data.size());
    }
    // Renames `from` to `path` in one step, replacing what is there: a reader finds the old file or
    // the new one, never a part. Returns false (and logs) on failure, leaving `from` where it is.
    [[nodiscard]] static bool moveIntoPlace(const std::string& from, const std::string& path);
    // Adds `text` at the end of the file, creating it if needed, in one write: a log or journal
    // line never lands half in one run and half in the next. Returns false (and logs) on failure.
    [[nodiscard]] static bool appendText(const std::string& path, const std::string& text);
};

// A file's bytes mapped read-only, to be read once without copying them; unmapped when it goes.
// Mapped with its pages read in at once: no copy, no zeroed buffer, no page fault for each page.
// The pages are the file's own: one cut shorter by another program
// while it is mapped would fault on the lost ones, so it is for files the game itself writes
// whole (by renaming them into place) or ships.
class MappedFile {
public:
    // None when the file cannot be opened or mapped; an empty file maps to no bytes.
    [[nodiscard]] static std::optional<MappedFile> open(const std::string& path);
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    MappedFile(const MappedFile&) = delete;
    ~MappedFile();
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0; // bytes
};

// A file written piece by piece, for what is too large to hold in memory (a download's body). It is
// incomplete until finish() succeeds: a writer destroyed before that, or discarded, removes the file
// it opened (and nothing when it could not open one).
class FileWriter {
public:
    // Creates or empties the file; isOpen() says whether that worked.
    explicit FileWriter(std::string path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // False when the piece could not be written (the file stays until discarded).
    [[nodiscard]] bool write(const void* data, std::size_t size);
    // Flushes the file to the disk and closes it; false, with the file removed, when that fails.
    [[nodiscard]] bool finish();
    void discard();

private:
    std::string path_;
    int fd_ = -1; // the open file's descriptor
    bool opened_ = false;
    bool finished_ = false;
};

} // namespace engine
