/*
 * Takes an exclusive lock on a file in the data folder, and puts the reason into words when it
 * cannot. The constructor does the work: the descriptor it keeps is what held() tests and what the
 * destructor gives back.
 */
#include "engine/DataFolderLock.hpp"

#include <filesystem>

#include "engine/Files.hpp"
#include "engine/platform/Posix.hpp"

namespace engine {

DataFolderLock::DataFolderLock(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string file = (std::filesystem::path(dir) / FILE_NAME).string();
    const posix::FileLock lock = posix::lockFileExclusive(file);
    fd_ = lock.fd;
    if (held()) return;
    if (lock.heldByAnother) {
        // The holder wrote its process id into the file when it took the lock.
        std::string holder = Files::readText(file).value_or("");
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        // An empty file, or one that cannot be read, leaves out the bracketed process part.
        refusal_ = "another game" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                   " is using the data folder " + dir + "; close it first, or give this one another --data-dir";
    } else {
        refusal_ = "cannot lock the data folder " + dir + ": " + lock.error;
    }
}

const DataFolderLock& DataFolderLock::holdForProcess(const std::string& dir) {
    // The first call's folder decides; later calls get the same lock whatever `dir` they pass.
    static const DataFolderLock* const lock = new DataFolderLock(dir); // never deleted, on purpose
    return *lock;
}

DataFolderLock::~DataFolderLock() {
    if (held()) posix::unlockFile(fd_);
}

} // namespace engine
