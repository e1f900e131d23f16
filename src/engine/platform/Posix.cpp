/*
 * Wraps POSIX calls for running a probe in a forked child, writing files, taking lock files,
 * loading shared libraries and setting the environment. Failures come back as false, an empty
 * string, null or an error text, not as exceptions of its own. File writing runs in the order
 * open, write all, sync, close, and the steps can also be called singly with the descriptor passed
 * between them. A lock lasts as long as its descriptor stays open, until unlockFile.
 */
#include "engine/platform/Posix.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engine::posix {

// The probe runs in a forked copy of the process, so a crash or hang there leaves the caller
// running. Death by a signal counts as false, because WIFEXITED is then not set.
bool probeInChild(const std::function<bool()>& probe, int timeoutMs) {
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, STDERR_FILENO);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(probe() ? 0 : 1);
    }
    if (child < 0) return false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Blocks until the killed child is reaped, so that no zombie remains.
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool writeFileSynced(const std::string& path, const void* data, std::size_t size) {
    const int fd = openForWriting(path);
    if (fd < 0) return false;
    if (!writeAll(fd, data, size)) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    syncAndClose(fd);
    return true;
}

int openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    // write may take fewer bytes than asked: if 6 of 10 are taken, p moves on 6 and left becomes 4
    // for the next round.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncAndClose(int fd) {
    const bool synced = ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when the sync
    // failed.
    return ::close(fd) == 0 && synced;
}

void closeFile(int fd) { ::close(fd); }

std::string createTempFile(const std::string& prefix, const std::string& contents) {
    std::error_code ec;
    std::string path = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    if (ec) return {};
    // mkstemp replaces the six X's inside path itself, so path then holds the real name.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    const bool written = ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

FileLock lockFileExclusive(const std::string& path) {
    FileLock lock;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        lock.error = std::strerror(errno);
        return lock;
    }
    // LOCK_NB fails at once instead of waiting; EWOULDBLOCK tells a lock held elsewhere from other
    // errors.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lock.heldByAnother = errno == EWOULDBLOCK;
        lock.error = std::strerror(errno);
        ::close(fd);
        return lock;
    }
    // The file is emptied only once the lock is held, so a failed attempt leaves the holder's id
    // readable.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The id only names the holder in another game's message; the lock holds without it.
    const bool noted =
        ::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    (void)noted;
    lock.fd = fd;
    return lock;
}

void unlockFile(int fd) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

std::string executablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

void* loadLibrary(const std::string& path, std::string& error) {
    // Functions are bound on first call: binding all of a window library's dependencies up front
    // took longer than loading them. Its data is bound here, so a library built for another
    // executable still fails here.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
    }
    return library;
}

void* librarySymbol(void* library, const std::string& name) { return dlsym(library, name.c_str()); }

void setEnv(const std::string& name, const std::string& value, bool overwrite) {
    ::setenv(name.c_str(), value.c_str(), overwrite ? 1 : 0);
}

void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

} // namespace engine::posix
