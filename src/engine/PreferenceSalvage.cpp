#include "engine/PreferenceSalvage.hpp"

#include <map>
#include <set>

#include <sqlite3.h>

#include "engine/SqliteStatement.hpp"

namespace engine {

namespace {

// The index SQLite makes for the table's primary key; the table's own name is fixed, so is this.
constexpr const char* KEY_INDEX = "sqlite_autoindex_prefs_1";

// Steps `st` until it ends or fails, handing every row to `row`; true when it reached the end.
template <class OnRow>
bool scan(SqliteStatement& st, OnRow&& row) {
    if (!st.ok()) return false;
    while (st.step() == SQLITE_ROW) row(st);
    return st.rc() == SQLITE_DONE;
}

} // namespace

PreferenceSalvage PreferenceSalvage::read(const std::string& file) {
    PreferenceSalvage out;
    sqlite3* db = nullptr;
    if (openSqliteReadOnly(file, &db) != SQLITE_OK) {
        sqlite3_close_v2(db);
        out.unnamedLosses = true;
        return out;
    }

    std::map<std::int64_t, Row> byRowid;
    std::set<std::string> unreadable; // keys of rows that could not be read, or not as ours
    auto keep = [&](SqliteStatement& st) {
        const std::int64_t rowid = st.columnInt(0);
        if (auto value = PreferenceValue::read(st.get(), 2, 3))
            byRowid.try_emplace(rowid, Row{st.columnText(1), std::move(*value)});
        else
            unreadable.insert(st.columnText(1));
    };
    // A scan stops at the first page it cannot read; from the other end it reaches the rows past it.
    bool tableWhole = false;
    {
        SqliteStatement forward(db, "SELECT rowid, key, type, value FROM prefs ORDER BY rowid");
        tableWhole = scan(forward, keep);
    }
    bool indexWhole = true;
    if (!tableWhole) {
        SqliteStatement backward(db, "SELECT rowid, key, type, value FROM prefs ORDER BY rowid DESC");
        scan(backward, keep);

        // The index lives on pages of its own, so it usually still names the rows on a lost table page.
        std::map<std::string, std::int64_t> named;
        auto name = [&](SqliteStatement& st) { named.try_emplace(st.columnText(0), st.columnInt(1)); };
        const std::string byKey = std::string("SELECT key, rowid FROM prefs INDEXED BY ") + KEY_INDEX + " ORDER BY key";
        SqliteStatement up(db, byKey.c_str());
        indexWhole = scan(up, name);
        if (!indexWhole) {
            SqliteStatement down(db, (byKey + " DESC").c_str());
            scan(down, name);
        }
        for (const auto& [key, rowid] : named) {
            if (byRowid.count(rowid)) continue;
            SqliteStatement one(db, "SELECT rowid, key, type, value FROM prefs WHERE rowid = ?1");
            one.bindInt(1, rowid);
            const std::size_t before = byRowid.size();
            scan(one, keep);
            if (byRowid.size() == before) unreadable.insert(key);
        }
    }
    sqlite3_close_v2(db);

    out.unnamedLosses = !tableWhole && !indexWhole;
    std::map<std::string, PreferenceValue> byKey;
    for (auto& [rowid, row] : byRowid) byKey.insert_or_assign(std::move(row.key), std::move(row.value));
    for (auto& [key, value] : byKey) out.rows.push_back({key, std::move(value)});
    for (const std::string& key : unreadable)
        if (!byKey.count(key)) out.lostKeys.push_back(key);
    return out;
}

} // namespace engine
