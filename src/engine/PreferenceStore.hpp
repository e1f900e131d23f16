#pragma once
// Typed key-value store (int, float, string) that the game keeps between runs, in SQLite at
// <dir>/prefs.sqlite3. Every setter is its own committed transaction, so a crash never loses a
// value whose setter returned and never leaves a half-written one. Main thread only.
#include <functional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PreferenceStore {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite3";

    // One stored key as `tamberlit prefs dump` shows it.
    struct Entry {
        std::string key;
        std::string type;  // "int", "float" or "string"
        std::string value; // the value as text (floats in their shortest round-trip form)
        bool operator==(const Entry&) const = default;
    };

    // The process-wide store, opened on Files::persistentDataPath() on first use.
    static PreferenceStore& instance();
    // Points the process-wide store at another folder (tests, --data-dir given late).
    static void reopen(const std::string& dir);

    PreferenceStore() = default;
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (creating if needed) <dir>/prefs.sqlite3. A damaged file is moved aside and the store
    // starts empty. Returns false only when no file could be used at all; the store then keeps
    // values in memory for this run so the game still works.
    [[nodiscard]] bool open(const std::string& dir);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Full path of the database file; empty when closed or memory-only.
    const std::string& path() const { return path_; }

    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;
    // A key stored with another type replaces the old value and its type.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Every key, sorted by key (byte order).
    std::vector<Entry> entries() const;

private:
    enum class OpenResult { OK, DAMAGED, FAILED };
    OpenResult openFile(const std::string& file);
    void openInMemory();
    void quarantine(const std::string& file);
    bool exec(const char* sql);
    // Runs a prepared statement with the key bound at 1 and `bindRest` binding the rest; used by
    // every write so each one is a single autocommitted statement.
    void write(const char* sql, const std::string& key, const std::function<void(sqlite3_stmt*)>& bindRest);
    void reportError(const std::string& what) const;

    sqlite3* db_ = nullptr;
    std::string path_;
};

} // namespace engine
