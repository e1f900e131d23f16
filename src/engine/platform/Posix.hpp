#pragma once
// The operating-system calls the engine needs beyond standard C++, in one place: everything else
// in the engine stays portable. Plain functions, no state.
#include <cstddef>
#include <functional>
#include <string>

namespace engine::posix {

// Runs `probe` in a forked child process and returns what it returned; false when the child
// crashes or is still running after `timeoutMs` (it is then killed). The child's standard error is
// discarded. For tests that may take the whole process down or leave a library in a state it
// cannot leave again.
bool probeInChild(const std::function<bool()>& probe, int timeoutMs);

// Writes `size` bytes to `path` (created or truncated) and flushes them to the disk before
// returning true. On failure the file is removed.
bool writeFileSynced(const std::string& path, const void* data, std::size_t size);

// The pieces of writeFileSynced for a file written over time: a descriptor open for writing (the
// file created or truncated; -1 on failure), every byte of a piece written (false on failure), and
// the data flushed to the disk before the descriptor is closed (false when it may not be there).
int openForWriting(const std::string& path);
bool writeAll(int fd, const void* data, std::size_t size);
bool syncAndClose(int fd);
void closeFile(int fd);

// Creates a file with a unique name starting with `prefix` in the temporary folder, holding
// `contents`. Its path, or empty on failure.
std::string createTempFile(const std::string& prefix, const std::string& contents);

// An exclusive lock on a file, taken without waiting: `fd` is the open file holding it (-1 when
// not taken); `heldByAnother` says another process has it, else `error` says what failed.
struct FileLock {
    int fd = -1;
    bool heldByAnother = false;
    std::string error;
};
// Opens (creating) `path`, takes its flock, and on success writes this process's id into it. The
// lock lasts until unlockFile or the process's end.
FileLock lockFileExclusive(const std::string& path);
void unlockFile(int fd);

// The running program's own file (absolute), or empty when the system cannot tell.
std::string executablePath();

// Loads a shared library for good (it is never unloaded): its handle, or nullptr with the
// loader's reason in `error`.
void* loadLibrary(const std::string& path, std::string& error);
// The address of the symbol `name` in a library loadLibrary returned; nullptr when it has none.
void* librarySymbol(void* library, const std::string& name);

// Sets (overwrite false: only when unset) or removes a variable of the process's environment.
void setEnv(const std::string& name, const std::string& value, bool overwrite = true);
void unsetEnv(const std::string& name);

} // namespace engine::posix
