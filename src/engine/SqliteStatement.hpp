#pragma once
// Owns one prepared SQLite statement for the length of a call; shared by the preference store and
// its salvage, the only SQLite users, with the two helpers they share.
#include <cstdint>
#include <filesystem>
#include <string>

#include <sqlite3.h>

namespace engine {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) {
        rc_ = db ? sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
    }
    ~SqliteStatement() { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    // The result of the last prepare or step (SQLITE_ROW, SQLITE_DONE or an error).
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    void bindText(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
    int step() { return rc_ = sqlite3_step(stmt_); } // a statement that failed to prepare gives SQLITE_MISUSE
    std::int64_t columnInt(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string columnText(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        const int n = sqlite3_column_bytes(stmt_, col);
        return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

// SQLite's verdict on a file that is not a database, or one whose pages do not hold together.
inline bool isSqliteDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Another connection holds a lock this one needs.
inline bool isSqliteBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Opens `file` to read it without creating or changing any file beside it. A WAL-mode database
// read the usual way gets a -wal and a -shm made for it; with no -wal there is nothing beyond the
// main file to read, so it is opened as immutable instead. With a -wal (a game running, or one
// that crashed) the reader must go through it, and uses the files that are already there. With a
// -journal (a write cut short before the file went to WAL) only a writer can set the file right,
// so SQLite is left to refuse the read.
inline int openSqliteReadOnly(const std::string& file, sqlite3** db) {
    std::error_code ec;
    if (std::filesystem::exists(file + "-wal", ec) || std::filesystem::exists(file + "-journal", ec))
        return sqlite3_open_v2(file.c_str(), db, SQLITE_OPEN_READONLY, nullptr);
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char HEX[] = "0123456789ABCDEF";
            uri += '%';
            uri += HEX[static_cast<unsigned char>(c) >> 4];
            uri += HEX[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    return sqlite3_open_v2(uri.c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

} // namespace engine
