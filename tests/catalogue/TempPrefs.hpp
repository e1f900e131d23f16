#pragma once
// Points the process-wide preference store at a fresh folder for one test, and removes it after.
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/PreferenceStore.hpp"

class TempPrefs {
public:
    TempPrefs() {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tamberlit-catalogue-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dir_);
        engine::PreferenceStore::reopen(dir_.string());
    }
    ~TempPrefs() {
        engine::PreferenceStore::instance().close();
        std::filesystem::remove_all(dir_);
    }
    TempPrefs(const TempPrefs&) = delete;
    TempPrefs& operator=(const TempPrefs&) = delete;

    // Simulates the next application run: the same folder, a new connection.
    void restart() const { engine::PreferenceStore::reopen(dir_.string()); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};
