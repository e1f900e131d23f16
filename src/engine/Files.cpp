/*
 * Reads, writes and maps files, reporting failure through return values, with a log line from the
 * calls that save whole files, move them or append. Data meant to replace a file goes under
 * another name first and is renamed over the target, either by writeAllAtomic() in one call or by
 * a caller that moves a file into place. FileWriter and MappedFile each own one system resource
 * and give it back in their destructors.
 */
#include "engine/Files.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.hpp"
#include "engine/platform/Posix.hpp"

namespace fs = std::filesystem;

namespace engine {

namespace {
// Built on first use, so other static objects can ask for it. It names a folder under the system's
// temporary one until setPersistentDataPath() replaces it.
std::string& dataPath() {
    static std::string path = (fs::temp_directory_path() / "tamberlit-data").string();
    return path;
}
} // namespace

const std::string& Files::persistentDataPath() { return dataPath(); }

void Files::setPersistentDataPath(const std::string& dir) {
    // Trailing slashes go, so "/data/game//" becomes "/data/game", but a lone "/" stays as it is.
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::error_code ec;
    fs::create_directories(d, ec);
    // Stored as an absolute path, so a later change of working directory does not move the folder.
    dataPath() = fs::absolute(d, ec).string();
}

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    // The answer comes from looking again, not from remove()'s result, so a file that was never
    // there counts as gone.
    return !fs::exists(path, ec);
}

std::optional<std::uint64_t> Files::size(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

std::optional<Bytes> Files::readAll(const std::string& path) {
    // Sized up front and read in one call: bundles are tens of megabytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // The stream was opened at its end, so the position is the file's size; reading needs the seek
    // back to 0.
    auto size = in.tellg();
    if (size < 0) return std::nullopt;
    Bytes data(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) return std::nullopt;
    return data;
}

std::optional<MappedFile> MappedFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a pipe does not wait for a writer
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asks the open descriptor rather than the path, so the file checked is the very one that gets
    // mapped.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file keeps a null pointer, which the destructor
    // skips.
    void* p = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    ::close(fd); // the mapping keeps the file
    if (p == MAP_FAILED) return std::nullopt;
    return MappedFile(static_cast<const std::uint8_t*>(p), size);
}

// Emptying the source leaves a single owner, so the pages are unmapped once.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::optional<std::string> Files::readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> Files::readTextAtMost(const std::string& path, std::size_t maxBytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return fail("no such file");
    if (fs::is_directory(status)) return fail("a folder, not a file");
    if (!fs::is_regular_file(status)) return fail("not a regular file");
    const auto tooLong = [&] { return fail("longer than the " + std::to_string(maxBytes) + " bytes allowed"); };
    // Turns away an oversized file before reading it. An error in getting the size is passed over,
    // as the loop below counts for itself.
    if (const auto size = fs::file_size(path, ec); !ec && size > maxBytes) return tooLong();
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be opened");
    // In pieces rather than by the size seen above: the file may have grown since.
    std::string text;
    std::array<char, 1 << 16> piece{};
    // The last piece is usually short, which fails the read yet leaves bytes to keep, hence the
    // gcount() test. A file of 70000 bytes comes as 65536, then 4464, then 0, which ends the loop.
    while (in.read(piece.data(), piece.size()) || in.gcount() > 0) {
        text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) return tooLong();
    }
    if (in.bad()) return fail("cannot be read");
    return text;
}

bool Files::writeAllAtomic(const std::string& path, const void* data, std::size_t size) {
    const std::string tmp = path + ".part";
    // The rename comes only after the whole temporary file is written, so a failed write leaves
    // the old file under `path` untouched.
    if (!posix::writeFileSynced(tmp, data, size)) {
        Log::error("cannot write " + path);
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        Log::error("cannot write " + path);
        return false;
    }
    return true;
}

// A rename works only within one file system, so `from` has to be on the same one as `path`.
bool Files::moveIntoPlace(const std::string& from, const std::string& path) {
    if (std::rename(from.c_str(), path.c_str()) != 0) {
        Log::error("cannot move " + from + " to " + path);
        return false;
    }
    return true;
}

bool Files::appendText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushed before the last check, since an error met while the destructor closes the stream
    // would go unnoticed.
    if (out) out.flush();
    if (!out) {
        Log::error("cannot append to " + path);
        return false;
    }
    return true;
}

// The members are initialised in the order they are declared: path_ has to be set before it is
// opened, and fd_ before opened_ looks at it.
FileWriter::FileWriter(std::string path)
    : path_(std::move(path)), fd_(posix::openForWriting(path_)), opened_(fd_ >= 0) {}

FileWriter::~FileWriter() {
    if (!finished_) discard();
}

bool FileWriter::write(const void* data, std::size_t size) { return fd_ >= 0 && posix::writeAll(fd_, data, size); }

bool FileWriter::finish() {
    if (fd_ < 0) return false;
    const bool synced = posix::syncAndClose(fd_);
    // Cleared before discard() can run, which would otherwise close the same descriptor a second
    // time.
    fd_ = -1;
    if (!synced) {
        discard();
        return false;
    }
    finished_ = true;
    return true;
}

void FileWriter::discard() {
    if (fd_ >= 0) posix::closeFile(fd_);
    fd_ = -1;
    // Only a file this writer opened is removed, and clearing opened_ makes a second discard() do
    // nothing.
    if (opened_) Files::remove(path_);
    opened_ = false;
}

} // namespace engine
