#pragma once
// Typed key-value store (int, float, string) that the game keeps between runs, in SQLite at
// <dir>/prefs.sqlite3. Every write is committed before the call returns, so a crash never loses a
// value whose setter returned and never leaves a half-written one; a write the file refuses (held
// by another process, full, failing) is kept in memory, seen by every read, and written again
// later. No call waits for another process longer than its lock wait. Main thread only.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/PreferenceValue.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PreferenceStore {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite3";
    // Longest a call waits for another process's lock on the file (ms): the game calls the store
    // from its main thread, and a longer wait would be a visible freeze.
    static constexpr int DEFAULT_LOCK_WAIT_MS = 50;
    // Longest close() waits to write what is still kept in memory (ms): the game is ending, and a
    // short pause then is better than losing a player's progress.
    static constexpr int CLOSE_LOCK_WAIT_MS = 1000;
    // After the file refused a write, calls leave it alone this long before trying again, so a
    // locked file costs one wait per interval rather than one per call.
    static constexpr std::chrono::milliseconds RETRY_INTERVAL{1000};

    // One stored key as `tamberlit prefs dump` shows it.
    struct Entry {
        std::string key;
        std::string type;  // "int", "float" or "string"
        std::string value; // the value as text (floats in their shortest round-trip form)
        bool operator==(const Entry&) const = default;
    };

    enum class OpenResult { OK, DAMAGED, FAILED };

    // Writes made while a Batch lives reach the file together, in one transaction, when the last
    // one ends: one wait and one disk flush for a burst of records.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PreferenceStore& store_;
    };

    // The process-wide store, opened on Files::persistentDataPath() on first use.
    static PreferenceStore& instance();
    // Points the process-wide store at another folder (tests, --data-dir given late).
    static void reopen(const std::string& dir);

    PreferenceStore() = default;
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Opens (creating if needed) <dir>/prefs.sqlite3. A damaged file is moved aside and every row
    // still readable in it is copied into a fresh store, with one log line of what was kept and
    // lost. Returns false only when no file could be used at all; the store then keeps values in
    // memory for this run so the game still works.
    [[nodiscard]] bool open(const std::string& dir);
    // Opens an existing <dir>/prefs.sqlite3 to read it only: creates, moves, repairs and writes
    // nothing. DAMAGED when SQLite finds it damaged, FAILED when it is absent or cannot be read.
    [[nodiscard]] OpenResult openReadOnly(const std::string& dir);
    // Writes what is still kept in memory (waiting up to CLOSE_LOCK_WAIT_MS), logs whatever even
    // that could not write, and closes.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // SQLite's words on why the last open failed.
    const std::string& openError() const { return openError_; }
    // Full path of the database file; empty when closed or memory-only.
    const std::string& path() const { return path_; }
    // How long each call may wait for another process's lock (ms); kept across open and close.
    void setLockWait(int milliseconds);

    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    std::string getString(const std::string& key, const std::string& def = {}) const;
    // A key stored with another type replaces the old value and its type.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    // Adds `delta` to the int under `key` in one statement, so increments from any number of
    // processes all count. A key that is absent or holds another type starts from `start`; the sum
    // stops at int's limits. Returns the new value.
    int add(const std::string& key, int delta, int start = 0);

    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);
    void deleteAll();

    // Every key, sorted by key (byte order); empty (and logged) when the file cannot be read to its end.
    std::vector<Entry> entries() const;
    // Every key, sorted by key; none when the file could not be read to its end.
    [[nodiscard]] std::optional<std::vector<Entry>> readEntries() const;

    // Changes the file refused, kept in memory (and seen by reads) until it takes them.
    std::size_t pendingCount() const { return pending_.size(); }
    // Tries now to write what is kept in memory; true when nothing is left waiting.
    bool flush();
    // As flush(), but at most once per RETRY_INTERVAL after a refusal: for a per-frame caller.
    bool retryPending();

private:
    // One write, as it is kept until the file has it.
    struct Change {
        enum class Kind { SET, ADD, ERASE, ERASE_ALL } kind;
        std::string key;
        PreferenceValue value; // SET: the value; ADD: the delta (an int)
        int start = 0;         // ADD: where a key without an int starts
    };

    OpenResult openFile(const std::string& file, bool readOnly);
    void openInMemory();
    // Moves the damaged file and its journals aside; the new name, or empty when it had to go.
    std::string quarantine(const std::string& file);
    bool exec(const char* sql);
    bool isEmptyDatabase() const; // no table at all: a file made before its first write
    std::optional<PreferenceValue> storedValue(const std::string& key) const;
    static std::optional<PreferenceValue> applied(const Change& change, std::optional<PreferenceValue> value);
    void change(Change c);
    bool throttled() const;
    // Writes one kept change inside the open transaction; `logLine` says what was saved.
    bool write(const Change& c, std::string& logLine);
    void reportError(const std::string& what) const;

    sqlite3* db_ = nullptr;
    mutable sqlite3_stmt* read_ = nullptr; // the getters' statement, prepared on first use
    std::string path_;
    int openRc_ = 0;        // SQLite's code for the last open that failed
    std::string openError_; // and its words
    bool readOnly_ = false;
    int lockWaitMs_ = DEFAULT_LOCK_WAIT_MS;
    std::vector<Change> pending_; // oldest first
    int batchDepth_ = 0;
    std::optional<std::chrono::steady_clock::time_point> refusedAt_; // last time the file refused
    long commits_ = 0;                                               // this connection's, for the log
};

} // namespace engine
