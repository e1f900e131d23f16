#pragma once
// Small tools for tests of the preference store on real SQLite files: damage a page, list the pages
// SQLite sees, hold the write lock as another process would, and take a folder's exact contents.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "engine/PreferenceStore.hpp"

namespace storefixtures {

namespace fs = std::filesystem;

constexpr int PAGE_SIZE = 4096; // SQLite's default, which the store keeps

// One page of a database as SQLite's dbstat table describes it.
struct Page {
    std::string owner; // the table or index it belongs to
    int number = 0;    // 1-based
    std::string type;  // "leaf", "internal" or "overflow"
};

inline std::vector<Page> pagesOf(const std::string& file) {
    std::vector<Page> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, pageno, pagetype FROM dbstat ORDER BY pageno", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

// The page numbers of `owner`'s pages of one type, in file order.
inline std::vector<int> pageNumbers(const std::vector<Page>& pages, const std::string& owner, const std::string& type) {
    std::vector<int> out;
    for (const Page& p : pages)
        if (p.owner == owner && p.type == type) out.push_back(p.number);
    return out;
}

// Overwrites page `number` with bytes that no page of SQLite's starts with.
inline void overwritePage(const std::string& file, int number) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(number - 1) * PAGE_SIZE);
    std::string junk(PAGE_SIZE, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(0xa5 ^ (i * 131));
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The copies of damaged stores that were moved aside in `dir`, oldest name first.
inline std::vector<fs::path> damagedCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(std::string(engine::PreferenceStore::FILE_NAME) + ".damaged-", 0) == 0)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Every file of a folder (not its subfolders) by name, with its size and a hash of its bytes:
// enough to see any change, and short when a test prints it.
inline std::map<std::string, std::pair<std::size_t, std::size_t>> folderContents(const fs::path& dir) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = readFile(e.path());
        out[e.path().filename().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
    }
    return out;
}

// Holds the store's write lock, as another process with an open write transaction does.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder() {
        release();
        sqlite3_close_v2(db_);
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    bool held() const { return held_; }
    // Ends the transaction, writing `sql` in it first (empty: nothing).
    void release(const std::string& sql = {}) {
        if (!held_) return;
        if (!sql.empty()) sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

} // namespace storefixtures
