#include "engine/PreferenceStore.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

#include <sqlite3.h>

#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/PreferenceSalvage.hpp"
#include "engine/SqliteStatement.hpp"

namespace fs = std::filesystem;

namespace engine {

namespace {

// One table; the type travels with the value so a key set with another type replaces both.
constexpr const char* CREATE_TABLE = "CREATE TABLE IF NOT EXISTS prefs("
                                     "key TEXT PRIMARY KEY NOT NULL, "
                                     "type TEXT NOT NULL CHECK(type IN ('int','float','string')), "
                                     "value)";

// An increment is one statement, so two processes adding at once both count. SET expressions see
// the row as it was, so `type` in the CASE is the old type.
constexpr const char* ADD_SQL =
    "INSERT INTO prefs(key, type, value) VALUES(?1, 'int', MIN(MAX(?3 + ?2, -2147483648), 2147483647)) "
    "ON CONFLICT(key) DO UPDATE SET type = 'int', value = CASE WHEN type = 'int' "
    "THEN MIN(MAX(value + ?2, -2147483648), 2147483647) ELSE MIN(MAX(?3 + ?2, -2147483648), 2147483647) END "
    "RETURNING value";

// Lost keys named in the damage report, at most; a long list says how many more.
constexpr std::size_t LOST_KEYS_NAMED = 20;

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

int clampToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string lostSummary(const PreferenceSalvage& salvage) {
    std::string out;
    const auto& lost = salvage.lostKeys;
    if (!lost.empty()) {
        out += "; lost " + std::to_string(lost.size()) + ":";
        for (std::size_t i = 0; i < lost.size() && i < LOST_KEYS_NAMED; ++i) out += " " + lost[i];
        if (lost.size() > LOST_KEYS_NAMED) out += " and " + std::to_string(lost.size() - LOST_KEYS_NAMED) + " more";
    }
    if (salvage.unnamedLosses) out += "; whatever else stood on its unreadable pages is lost";
    return out;
}

PreferenceStore& storage() {
    static PreferenceStore store;
    return store;
}

} // namespace

PreferenceStore::Batch::Batch(PreferenceStore& store) : store_(store) { ++store_.batchDepth_; }

PreferenceStore::Batch::~Batch() {
    if (--store_.batchDepth_ == 0 && !store_.throttled()) store_.flush();
}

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
    if (db_ && !pending_.empty()) {
        sqlite3_busy_timeout(db_, CLOSE_LOCK_WAIT_MS);
        if (!flush()) {
            std::string keys;
            for (const Change& c : pending_) keys += " " + (c.kind == Change::Kind::ERASE_ALL ? "(every key)" : c.key);
            Log::error("preference store: closed with " + std::to_string(pending_.size()) +
                       " changes the file would not take; lost:" + keys);
        }
    }
    pending_.clear();
    refusedAt_.reset();
    batchDepth_ = 0;
    sqlite3_finalize(read_); // before the close, which would otherwise keep the file open for it
    read_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    readOnly_ = false;
}

void PreferenceStore::setLockWait(int milliseconds) {
    lockWaitMs_ = milliseconds;
    if (db_) sqlite3_busy_timeout(db_, lockWaitMs_);
}

bool PreferenceStore::open(const std::string& dir) {
    close();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string file = (fs::path(dir) / FILE_NAME).string();

    OpenResult result = openFile(file, false);
    // Processes creating or recovering the file at the same moment can get "busy" where SQLite does
    // not wait, as waiting could deadlock; a fresh try a moment later goes through.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs_);
    while (result == OpenResult::FAILED && isSqliteBusy(openRc_) && std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        result = openFile(file, false);
    }
    if (result == OpenResult::DAMAGED) {
        // Read what survives first, in place: the copy may not be movable, and it is gone then.
        const PreferenceSalvage salvage =
            hasForeignHeader(file) ? PreferenceSalvage{{}, {}, true} : PreferenceSalvage::read(file);
        const std::string aside = quarantine(file);
        result = openFile(file, false);
        if (result == OpenResult::OK) {
            path_ = file;
            const Batch together(*this);
            for (const auto& row : salvage.rows) change({Change::Kind::SET, row.key, row.value});
        }
        Log::error("preference store: " + file + " is damaged; " +
                   (aside.empty() ? "it could not be moved aside" : "moved it to " + aside) + " and kept " +
                   std::to_string(salvage.rows.size()) + " of its values" + lostSummary(salvage));
    }
    if (result == OpenResult::OK) {
        path_ = file;
        return true;
    }
    Log::error("preference store: cannot open " + file + " (" + openError_ + "); values of this run will not be kept");
    openInMemory();
    return false;
}

PreferenceStore::OpenResult PreferenceStore::openReadOnly(const std::string& dir) {
    close();
    const std::string file = (fs::path(dir) / FILE_NAME).string();
    if (!Files::exists(file)) {
        openError_ = "no such file";
        return OpenResult::FAILED;
    }
    const OpenResult result = openFile(file, true);
    if (result == OpenResult::OK) {
        path_ = file;
        readOnly_ = true;
    }
    return result;
}

PreferenceStore::OpenResult PreferenceStore::openFile(const std::string& file, bool readOnly) {
    if (hasForeignHeader(file)) return OpenResult::DAMAGED;
    const int rc = readOnly ? openSqliteReadOnly(file, &db_)
                            : sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        openRc_ = code;
        openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return isSqliteDamage(code) ? OpenResult::DAMAGED : OpenResult::FAILED;
    };
    if (rc != SQLITE_OK) return fail(rc);
    // A second process (e.g. `tamberlit prefs add`) may hold the write lock for a moment.
    sqlite3_busy_timeout(db_, lockWaitMs_);

    if (!readOnly) {
        // The first statement that reads the file is where a damaged header shows up.
        {
            SqliteStatement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal.ok()) return fail(wal.rc());
            if (wal.step() != SQLITE_ROW) return fail(wal.rc());
        }
        // FULL makes every commit fsync the WAL: writes are a few per user action, and a currency
        // total must survive the phone losing power, not only the process dying (NORMAL covers that).
        if (!exec("PRAGMA synchronous=FULL")) return fail(sqlite3_errcode(db_));
        if (!exec(CREATE_TABLE)) return fail(sqlite3_errcode(db_));
    }
    {
        SqliteStatement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.rc());
        if (check.step() != SQLITE_ROW) return fail(check.rc());
        if (check.columnText(0) != "ok") return fail(SQLITE_CORRUPT);
    }
    {
        // A "prefs" table of some other shape is not ours either. A file with no table at all is a
        // store whose first write never happened (SQLite makes the file before it): an empty one.
        SqliteStatement shape(db_, "SELECT key, type, value FROM prefs LIMIT 0");
        if (!shape.ok() && !(readOnly && isEmptyDatabase())) return fail(SQLITE_CORRUPT);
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

std::string PreferenceStore::quarantine(const std::string& file) {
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
    if (moved) return target;
    fs::remove(file, ec);
    return {};
}

bool PreferenceStore::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void PreferenceStore::reportError(const std::string& what) const {
    Log::error("preference store: " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "not open"));
}

std::optional<PreferenceValue> PreferenceStore::applied(const Change& c, std::optional<PreferenceValue> value) {
    switch (c.kind) {
    case Change::Kind::SET:
        return c.value;
    case Change::Kind::ADD: {
        const std::int64_t base = value && value->type == PreferenceValue::Type::INT
                                      ? std::get<std::int64_t>(value->data)
                                      : static_cast<std::int64_t>(c.start);
        return PreferenceValue::ofInt(clampToInt(clampToInt(base) + std::get<std::int64_t>(c.value.data)));
    }
    case Change::Kind::ERASE:
    case Change::Kind::ERASE_ALL:
        break;
    }
    return std::nullopt;
}

std::optional<PreferenceValue> PreferenceStore::storedValue(const std::string& key) const {
    std::optional<PreferenceValue> value;
    // Prepared once per connection: preparing it on every call cost more than the read itself, and
    // the game reads a setting on every hit. Reset at once, so no read stays open between calls.
    if (!read_ && db_)
        sqlite3_prepare_v3(db_, "SELECT type, value FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &read_,
                           nullptr);
    if (read_) {
        sqlite3_bind_text(read_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(read_) == SQLITE_ROW) value = PreferenceValue::read(read_, 0, 1);
        sqlite3_reset(read_);
        sqlite3_clear_bindings(read_);
    }
    for (const Change& c : pending_)
        if (c.kind == Change::Kind::ERASE_ALL || c.key == key) value = applied(c, std::move(value));
    return value;
}

int PreferenceStore::getInt(const std::string& key, int def) const {
    const auto v = storedValue(key);
    return v && v->type == PreferenceValue::Type::INT ? v->asInt() : def;
}

float PreferenceStore::getFloat(const std::string& key, float def) const {
    const auto v = storedValue(key);
    return v && v->type == PreferenceValue::Type::FLOAT ? v->asFloat() : def;
}

std::string PreferenceStore::getString(const std::string& key, const std::string& def) const {
    const auto v = storedValue(key);
    return v && v->type == PreferenceValue::Type::STRING ? v->asString() : def;
}

bool PreferenceStore::hasKey(const std::string& key) const { return storedValue(key).has_value(); }

void PreferenceStore::setInt(const std::string& key, int value) {
    change({Change::Kind::SET, key, PreferenceValue::ofInt(value)});
}

void PreferenceStore::setFloat(const std::string& key, float value) {
    change({Change::Kind::SET, key, PreferenceValue::ofFloat(value)});
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    change({Change::Kind::SET, key, PreferenceValue::ofString(value)});
}

int PreferenceStore::add(const std::string& key, int delta, int start) {
    change({Change::Kind::ADD, key, PreferenceValue::ofInt(delta), start});
    return getInt(key, start);
}

void PreferenceStore::deleteKey(const std::string& key) { change({Change::Kind::ERASE, key, {}}); }

void PreferenceStore::deleteAll() { change({Change::Kind::ERASE_ALL, {}, {}}); }

void PreferenceStore::change(Change c) {
    if (!db_) return;
    if (readOnly_) {
        Log::error("preference store: " + path_ + " is open read-only; " + c.key + " not written");
        return;
    }
    // A value set or deleted again makes the key's earlier kept changes moot (increments too: the
    // new value replaces whatever they summed to), so a long wait keeps one change per key.
    if (c.kind == Change::Kind::ERASE_ALL) {
        pending_.clear();
    } else if (c.kind != Change::Kind::ADD) {
        const auto sinceEraseAll = std::find_if(pending_.rbegin(), pending_.rend(), [](const Change& p) {
                                       return p.kind == Change::Kind::ERASE_ALL;
                                   }).base();
        pending_.erase(std::remove_if(sinceEraseAll, pending_.end(), [&](const Change& p) { return p.key == c.key; }),
                       pending_.end());
    }
    pending_.push_back(std::move(c));
    if (batchDepth_ == 0 && !throttled()) flush();
}

bool PreferenceStore::throttled() const {
    return refusedAt_ && std::chrono::steady_clock::now() - *refusedAt_ < RETRY_INTERVAL;
}

bool PreferenceStore::retryPending() { return pending_.empty() || (!throttled() && flush()); }

bool PreferenceStore::flush() {
    if (pending_.empty()) return true;
    if (!db_ || readOnly_) return false;
    std::vector<std::string> saved;
    bool ok = exec("BEGIN IMMEDIATE");
    for (std::size_t i = 0; ok && i < pending_.size(); ++i) {
        saved.emplace_back();
        ok = write(pending_[i], saved.back());
    }
    ok = ok && exec("COMMIT");
    if (!ok) {
        const bool firstRefusal = !refusedAt_;
        const std::string why = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
        refusedAt_ = std::chrono::steady_clock::now();
        if (firstRefusal)
            Log::warn("preference store: the file does not take writes now (" + why + "); keeping " +
                      std::to_string(pending_.size()) + " changes in memory and trying again");
        return false;
    }
    ++commits_;
    for (const std::string& line : saved) Log::debug(line);
    if (refusedAt_)
        Log::info("preference store: the file took the " + std::to_string(pending_.size()) + " changes kept in memory");
    pending_.clear();
    refusedAt_.reset();
    return true;
}

bool PreferenceStore::write(const Change& c, std::string& logLine) {
    const std::string commit = "(commit " + std::to_string(commits_ + 1) + ") ";
    switch (c.kind) {
    case Change::Kind::SET: {
        SqliteStatement st(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
        st.bindText(1, c.key);
        c.value.bind(st.get(), 2, 3);
        logLine = "preference store: saved " + commit + c.key + " " + c.value.typeName() + " " + c.value.text();
        return st.step() == SQLITE_DONE;
    }
    case Change::Kind::ADD: {
        SqliteStatement st(db_, ADD_SQL);
        st.bindText(1, c.key);
        st.bindInt(2, std::get<std::int64_t>(c.value.data));
        st.bindInt(3, c.start);
        if (st.step() != SQLITE_ROW) return false;
        logLine = "preference store: saved " + commit + c.key + " int " + std::to_string(st.columnInt(0));
        return st.step() == SQLITE_DONE;
    }
    case Change::Kind::ERASE: {
        SqliteStatement st(db_, "DELETE FROM prefs WHERE key = ?1");
        st.bindText(1, c.key);
        logLine = "preference store: deleted " + commit + c.key;
        return st.step() == SQLITE_DONE;
    }
    case Change::Kind::ERASE_ALL:
        break;
    }
    logLine = "preference store: deleted every key " + commit;
    return exec("DELETE FROM prefs");
}

bool PreferenceStore::isEmptyDatabase() const {
    SqliteStatement st(db_, "SELECT count(*) FROM sqlite_schema");
    return st.step() == SQLITE_ROW && st.columnInt(0) == 0;
}

std::optional<std::vector<PreferenceStore::Entry>> PreferenceStore::readEntries() const {
    std::map<std::string, PreferenceValue> values;
    {
        SqliteStatement st(db_, "SELECT key, type, value FROM prefs");
        if (!st.ok()) return isEmptyDatabase() ? std::optional<std::vector<Entry>>(std::in_place) : std::nullopt;
        while (st.step() == SQLITE_ROW)
            if (auto v = PreferenceValue::read(st.get(), 1, 2))
                values.insert_or_assign(st.columnText(0), std::move(*v));
        if (st.rc() != SQLITE_DONE) return std::nullopt;
    }
    for (const Change& c : pending_) {
        if (c.kind == Change::Kind::ERASE_ALL) {
            values.clear();
            continue;
        }
        const auto it = values.find(c.key);
        auto now = applied(c, it == values.end() ? std::nullopt : std::optional<PreferenceValue>(it->second));
        if (now)
            values.insert_or_assign(c.key, std::move(*now));
        else if (it != values.end())
            values.erase(it);
    }
    std::vector<Entry> out;
    out.reserve(values.size());
    for (const auto& [key, v] : values) out.push_back({key, v.typeName(), v.text()});
    return out;
}

std::vector<PreferenceStore::Entry> PreferenceStore::entries() const {
    if (!db_) return {};
    if (auto all = readEntries()) return *all;
    reportError("cannot read every key");
    return {};
}

} // namespace engine
