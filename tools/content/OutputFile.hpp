#pragma once
// Where a content tool writes one output: a regular file, replaced whole once everything is
// written (a temporary beside it is renamed over it, so a failed run leaves the old file or none),
// or "-" for standard output. Whatever else is at the path, a device node, a folder, a pipe or a
// link to nothing, is refused before anything is written: renaming over /dev/null would replace
// the device with a file. A link to a regular file is followed; its target is replaced and the
// link stays.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tools {

class OutputFile {
public:
    static constexpr const char* STANDARD_OUTPUT = "-";

    // Checks `path` and opens the temporary (or standard output); nullptr and one line in `error`
    // when the path cannot be written.
    [[nodiscard]] static std::unique_ptr<OutputFile> open(const std::string& path, std::string* error);
    // Removes the temporary when commit() was not reached.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] bool write(const std::uint8_t* data, std::size_t size);
    // Flushes and moves the temporary into place; false (and one line in `error`) on failure, the
    // temporary then removed.
    [[nodiscard]] bool commit(std::string* error);

    bool toStandardOutput() const { return file_ == stdout; }

private:
    OutputFile(std::string path, std::string target, std::string temporary, std::FILE* file);

    std::string path_;      // as given
    std::string target_;    // the file replaced at the end (a link's target); empty for standard output
    std::string temporary_; // written first, beside the target
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

} // namespace tools
