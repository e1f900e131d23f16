/*
 * Writes one output through a C stream and makes it visible under its final name only at the end.
 * The caller opens it, writes as many pieces as needed and commits once; destroying the object
 * without a commit drops the temporary. Standard output goes through the same calls but has no
 * temporary and is flushed, not closed.
 */
#include "content/OutputFile.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tools {

namespace fs = std::filesystem;

namespace {

// The phrases complete the sentence "it is ..." that refuse() builds.
const char* kindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    case fs::file_type::fifo:
        return "a pipe";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

// The result is false in every case, so a caller can report and return in one statement.
bool fail(std::string* error, const std::string& path, const std::string& why) {
    if (error) *error = "cannot write " + path + ": " + why;
    return false;
}

bool refuse(std::string* error, const std::string& path, const std::string& what) {
    return fail(error, path, "it is " + what + "; the tools write regular files or - (standard output)");
}

} // namespace

OutputFile::OutputFile(std::string path, std::string target, std::string temporary, std::FILE* file)
    : path_(std::move(path)), target_(std::move(target)), temporary_(std::move(temporary)), file_(file) {}

std::unique_ptr<OutputFile> OutputFile::open(const std::string& path, std::string* error) {
    if (path == STANDARD_OUTPUT) return std::unique_ptr<OutputFile>(new OutputFile(path, {}, {}, stdout));
    if (path.empty()) {
        fail(error, "\"\"", "no path");
        return nullptr;
    }
    std::error_code ec;
    std::string target = path;
    // The first status describes the link itself, the second what it leads to. Together they tell
    // a new path, which is allowed, from a link whose target is missing.
    const fs::file_status link = fs::symlink_status(path, ec);
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status)) {
        if (!fs::is_regular_file(status)) {
            refuse(error, path, kindOf(status.type()));
            return nullptr;
        }
        if (fs::is_symlink(link)) target = fs::canonical(path, ec).string();
        if (ec) {
            fail(error, path, ec.message());
            return nullptr;
        }
    } else if (fs::is_symlink(link)) {
        refuse(error, path, "a link to nothing");
        return nullptr;
    }

    // A stale temporary from a run that died is replaced; "x" never follows whatever is there.
    const std::string temporary = target + ".part";
    // The result is ignored: if something is still there, the exclusive open below fails and
    // reports it.
    fs::remove(temporary, ec);
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file) {
        fail(error, path, std::strerror(errno));
        return nullptr;
    }
    // The tools write large pieces; the stream's own buffer would only copy them once more.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return std::unique_ptr<OutputFile>(new OutputFile(path, target, temporary, file));
}

OutputFile::~OutputFile() {
    // A null `file_` means commit() has already closed the stream and renamed or removed the
    // temporary.
    if (toStandardOutput() || !file_) return;
    std::fclose(file_);
    if (!committed_) std::remove(temporary_.c_str());
}

// A partial write counts as failure, while a size of 0 succeeds on an open stream.
bool OutputFile::write(const std::uint8_t* data, std::size_t size) {
    return file_ && std::fwrite(data, 1, size, file_) == size;
}

bool OutputFile::commit(std::string* error) {
    if (toStandardOutput()) {
        if (std::fflush(stdout) == 0) return true;
        return fail(error, path_, std::strerror(errno));
    }
    // Closing comes before the rename because a write error may surface only at the close, and the
    // old file must survive it.
    const bool closed = std::fclose(file_) == 0;
    // Cleared even when the close failed, so the destructor does not close the stream again.
    file_ = nullptr;
    if (!closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // The message is taken before std::remove, which may change errno.
        const std::string why = std::strerror(errno);
        std::remove(temporary_.c_str());
        return fail(error, path_, why);
    }
    committed_ = true;
    return true;
}

} // namespace tools
