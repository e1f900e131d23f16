#pragma once
// Keeps a data folder to one game at a time: two games writing the same progress would each
// overwrite what the other saved. The lock is the system's, on a file in the folder, and it goes
// when the process ends, however it ends, so a crash never leaves the folder locked.
#include <string>

namespace engine {

class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "instance.lock";

    // Takes the folder's lock without waiting (creating the folder if needed).
    explicit DataFolderLock(const std::string& dir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // A lock never released by the program: the system lets go of it when the process ends, after
    // static objects (the preference store among them) have written their last. One per process.
    static const DataFolderLock& holdForProcess(const std::string& dir);

    bool held() const { return fd_ >= 0; }
    // Why the lock is not held, for the player: another game and its process, or the system's error.
    const std::string& refusal() const { return refusal_; }

private:
    int fd_ = -1;
    std::string refusal_;
};

} // namespace engine
