#include "engine/PreferenceStore.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sqlite3.h>

#include "engine/Files.hpp"
#include "engine/Log.hpp"

namespace fs = std::filesystem;

namespace engine {

namespace {

// One table; the type travels with the value so a key set with another type replaces both.
constexpr const char* CREATE_TABLE = "CREATE TABLE IF NOT EXISTS prefs("
                                     "key TEXT PRIMARY KEY NOT NULL, "
                                     "type TEXT NOT NULL CHECK(type IN ('int','float','string')), "
                                     "value)";

// Owns a prepared statement for the length of one call.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = db ? sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    void bindText(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int step() { return rc_ = sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    const int n = sqlite3_column_bytes(stmt, col);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

float columnFloat(sqlite3_stmt* stmt, int col) {
    // SQLite stores a NaN as NULL; give it back as NaN rather than as 0.
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(stmt, col));
}

std::string floatText(float v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// A file that is neither empty nor starts with SQLite's magic is damaged before SQLite sees it.
// Checking first matters: SQLite, on closing such a file, deletes its -wal, which we want to keep.
bool hasForeignHeader(const std::string& file) {
    static constexpr char MAGIC[] = "SQLite format 3"; // followed by a NUL in the file
    std::ifstream in(file, std::ios::binary);
    if (!in) return false; // absent: SQLite creates it
    char head[sizeof MAGIC] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    if (got == 0) return false; // empty: a valid new database
    return got < static_cast<std::streamsize>(sizeof head) || std::memcmp(head, MAGIC, sizeof head) != 0;
}

PreferenceStore& storage() {
    static PreferenceStore store;
    return store;
}

} // namespace

PreferenceStore& PreferenceStore::instance() {
    PreferenceStore& store = storage();
    // A failed open has logged and left the store in memory; the game runs on either way.
    if (!store.isOpen()) (void)store.open(Files::persistentDataPath());
    return store;
}

void PreferenceStore::reopen(const std::string& dir) {
    PreferenceStore& store = storage();
    store.close();
    (void)store.open(dir); // as in instance(): a failure is logged and the store keeps values in memory
}

PreferenceStore::~PreferenceStore() { close(); }

void PreferenceStore::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

bool PreferenceStore::open(const std::string& dir) {
    close();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string file = (fs::path(dir) / FILE_NAME).string();

    OpenResult result = openFile(file);
    if (result == OpenResult::DAMAGED) {
        quarantine(file);
        result = openFile(file);
    }
    if (result == OpenResult::OK) {
        path_ = file;
        return true;
    }
    Log::error("preference store: cannot open " + file + "; values of this run will not be kept");
    openInMemory();
    return false;
}

PreferenceStore::OpenResult PreferenceStore::openFile(const std::string& file) {
    if (hasForeignHeader(file)) return OpenResult::DAMAGED;
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return isDamage(code) ? OpenResult::DAMAGED : OpenResult::FAILED;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // A second process (e.g. `tamberlit prefs dump`) may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, 2000);

    // The first statement that reads the file is where a damaged header shows up.
    {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        if (!wal.ok()) return fail(wal.rc());
        if (wal.step() != SQLITE_ROW) return fail(wal.rc());
    }
    // FULL makes every commit fsync the WAL: writes are a few per user action, and a currency
    // total must survive the phone losing power, not only the process dying (NORMAL covers that).
    if (!exec("PRAGMA synchronous=FULL")) return fail(sqlite3_errcode(db_));
    if (!exec(CREATE_TABLE)) return fail(sqlite3_errcode(db_));
    {
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.rc());
        if (check.step() != SQLITE_ROW) return fail(check.rc());
        if (columnText(check.get(), 0) != "ok") return fail(SQLITE_CORRUPT);
    }
    {
        // A "prefs" table of some other shape is not ours either.
        Statement shape(db_, "SELECT key, type, value FROM prefs LIMIT 0");
        if (!shape.ok()) return fail(SQLITE_CORRUPT);
    }
    return OpenResult::OK;
}

void PreferenceStore::openInMemory() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    exec(CREATE_TABLE);
}

void PreferenceStore::quarantine(const std::string& file) {
    std::string target = file + ".damaged-" + timestamp();
    std::error_code ec;
    for (int n = 1; fs::exists(target, ec); ++n) target = file + ".damaged-" + timestamp() + "-" + std::to_string(n);
    // The journal files follow SQLite's naming, so the moved copy opens with its WAL for inspection.
    fs::rename(file, target, ec);
    const bool moved = !ec;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code e2;
        if (fs::exists(file + suffix, e2)) {
            fs::rename(file + suffix, target + suffix, e2);
            if (e2) fs::remove(file + suffix, e2);
        }
    }
    if (moved) {
        Log::error("preference store: " + file + " is damaged; moved it to " + target + " and started empty");
    } else {
        fs::remove(file, ec);
        Log::error("preference store: " + file + " is damaged and could not be moved aside; started empty");
    }
}

bool PreferenceStore::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void PreferenceStore::reportError(const std::string& what) const {
    Log::error("preference store: " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "not open"));
}

void PreferenceStore::write(const char* sql, const std::string& key,
                            const std::function<void(sqlite3_stmt*)>& bindRest) {
    if (!db_) return;
    Statement st(db_, sql);
    if (!st.ok()) return reportError("cannot write " + key);
    st.bindText(1, key);
    if (bindRest) bindRest(st.get());
    if (st.step() != SQLITE_DONE) reportError("cannot write " + key);
}

int PreferenceStore::getInt(const std::string& key, int def) const {
    Statement st(db_, "SELECT value FROM prefs WHERE key = ?1 AND type = 'int'");
    if (!st.ok()) return def;
    st.bindText(1, key);
    if (st.step() != SQLITE_ROW) return def;
    return sqlite3_column_int(st.get(), 0);
}

float PreferenceStore::getFloat(const std::string& key, float def) const {
    Statement st(db_, "SELECT value FROM prefs WHERE key = ?1 AND type = 'float'");
    if (!st.ok()) return def;
    st.bindText(1, key);
    if (st.step() != SQLITE_ROW) return def;
    return columnFloat(st.get(), 0);
}

std::string PreferenceStore::getString(const std::string& key, const std::string& def) const {
    Statement st(db_, "SELECT value FROM prefs WHERE key = ?1 AND type = 'string'");
    if (!st.ok()) return def;
    st.bindText(1, key);
    if (st.step() != SQLITE_ROW) return def;
    return columnText(st.get(), 0);
}

void PreferenceStore::setInt(const std::string& key, int value) {
    write("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, 'int', ?2)", key,
          [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value); });
}

void PreferenceStore::setFloat(const std::string& key, float value) {
    write("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, 'float', ?2)", key,
          [value](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, static_cast<double>(value)); });
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    write("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, 'string', ?2)", key, [&value](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool PreferenceStore::hasKey(const std::string& key) const {
    Statement st(db_, "SELECT 1 FROM prefs WHERE key = ?1");
    if (!st.ok()) return false;
    st.bindText(1, key);
    return st.step() == SQLITE_ROW;
}

void PreferenceStore::deleteKey(const std::string& key) { write("DELETE FROM prefs WHERE key = ?1", key, nullptr); }

void PreferenceStore::deleteAll() {
    if (db_ && !exec("DELETE FROM prefs")) reportError("cannot delete all keys");
}

std::vector<PreferenceStore::Entry> PreferenceStore::entries() const {
    std::vector<Entry> out;
    Statement st(db_, "SELECT key, type, value FROM prefs ORDER BY key");
    if (!st.ok()) return out;
    while (st.step() == SQLITE_ROW) {
        Entry e{columnText(st.get(), 0), columnText(st.get(), 1), {}};
        if (e.type == "int")
            e.value = std::to_string(sqlite3_column_int(st.get(), 2));
        else if (e.type == "float")
            e.value = floatText(columnFloat(st.get(), 2));
        else
            e.value = columnText(st.get(), 2);
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace engine
