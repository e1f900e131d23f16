// A damaged store keeps every row SQLite can still read: 1,000 rows, a page overwritten, and the
// fresh store must hold exactly the rows a row-by-row probe of the damaged file still finds.
#include "engine/PreferenceSalvage.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/Log.hpp"
#include "engine/PreferenceStore.hpp"
#include "engine/StoreFixtures.hpp"
#include "engine/StoreFolderTest.hpp"

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;
using engine::PreferenceValue;
using namespace storefixtures;

constexpr int ROWS = 1000;
constexpr const char* TABLE = "prefs";
constexpr const char* KEY_INDEX = "sqlite_autoindex_prefs_1";

std::string keyOf(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "k%04d", i);
    return buf;
}

// Row i's value: the three types in turn, strings of many lengths so pages hold uneven counts.
PreferenceValue valueOf(int i) {
    switch (i % 3) {
    case 0:
        return PreferenceValue::ofInt(i * 7919 - 500000);
    case 1:
        return PreferenceValue::ofFloat(static_cast<float>(i) * 0.37f);
    default:
        return PreferenceValue::ofString(std::string(static_cast<std::size_t>(20 + (i * 37) % 180), 'a' + i % 26));
    }
}

// The keys whose row a probe by rowid still reads: what SQLite can read, found without the salvage's
// way of searching. Rows were written in order into a fresh store, so row i has rowid i + 1.
std::vector<std::string> readableKeys(const std::string& file) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        for (int i = 0; i < ROWS; ++i) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs WHERE rowid = ?1", -1, &st, nullptr) !=
                SQLITE_OK)
                break;
            sqlite3_bind_int(st, 1, i + 1);
            if (sqlite3_step(st) == SQLITE_ROW)
                out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close_v2(db);
    return out;
}

class PreferenceSalvageTest : public StoreFolderTest {
protected:
    // A store of ROWS rows, closed, so every page is in the main file.
    void writeThousandRows() const {
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        const PreferenceStore::Batch together(store);
        for (int i = 0; i < ROWS; ++i) {
            const PreferenceValue v = valueOf(i);
            if (v.type == PreferenceValue::Type::INT)
                store.setInt(keyOf(i), v.asInt());
            else if (v.type == PreferenceValue::Type::FLOAT)
                store.setFloat(keyOf(i), v.asFloat());
            else
                store.setString(keyOf(i), v.asString());
        }
    }
};

TEST_F(PreferenceSalvageTest, FreshStoreKeepsEveryRowTheDamagedFileStillGives) {
    struct Case {
        const char* name;
        // The pages to overwrite, chosen from the healthy file's pages.
        std::function<std::vector<int>(const std::vector<Page>&)> pages;
        bool rowsLost; // whether the damage takes rows with it (an index page holds no values)
    };
    auto middle = [](const std::vector<int>& v) { return v.at(v.size() / 2); };
    const Case cases[] = {
        {"the page in the middle of the file", [](const auto& p) { return std::vector<int>{p.back().number / 2}; },
         true},
        {"a leaf of the table", [&](const auto& p) { return std::vector<int>{middle(pageNumbers(p, TABLE, "leaf"))}; },
         true},
        {"a leaf of the key index",
         [&](const auto& p) { return std::vector<int>{middle(pageNumbers(p, KEY_INDEX, "leaf"))}; }, false},
        {"two leaves of the table far apart",
         [](const auto& p) {
             const auto leaves = pageNumbers(p, TABLE, "leaf");
             return std::vector<int>{leaves.at(leaves.size() / 4), leaves.at(leaves.size() * 3 / 4)};
         },
         true},
        {"a leaf of the table and one of the index",
         [&](const auto& p) {
             return std::vector<int>{middle(pageNumbers(p, TABLE, "leaf")), middle(pageNumbers(p, KEY_INDEX, "leaf"))};
         },
         true},
        {"the table's root", [](const auto& p) { return pageNumbers(p, TABLE, "internal"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        writeThousandRows();
        const auto pages = pagesOf(dbFile());
        ASSERT_GT(pages.size(), 20u);
        for (int page : c.pages(pages)) overwritePage(dbFile(), page);
        const std::string damaged = readFile(dbFile());
        const std::vector<std::string> readable = readableKeys(dbFile());
        if (c.rowsLost)
            ASSERT_LT(readable.size(), static_cast<std::size_t>(ROWS));
        else
            ASSERT_EQ(readable.size(), static_cast<std::size_t>(ROWS));

        engine::LogCapture log;
        PreferenceStore store;
        ASSERT_TRUE(store.open(dir.string()));
        std::vector<PreferenceStore::Entry> expected;
        for (const std::string& key : readable) {
            const PreferenceValue v = valueOf(std::stoi(key.substr(1)));
            expected.push_back({key, v.typeName(), v.text()});
        }
        EXPECT_EQ(store.entries(), expected);
        EXPECT_EQ(store.pendingCount(), 0u);
        std::printf("[ salvage  ] %s: kept %zu of %d rows\n", c.name, readable.size(), ROWS);
        EXPECT_EQ(log.count("kept " + std::to_string(readable.size()) + " of its values"), 1) << log.lines().back();

        // The damaged file is kept aside as it was found.
        const std::vector<fs::path> aside = damagedCopies(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damaged);
    }
}

TEST_F(PreferenceSalvageTest, TheLogNamesTheRowsALostTablePageTook) {
    writeThousandRows();
    overwritePage(dbFile(), pageNumbers(pagesOf(dbFile()), TABLE, "leaf").at(3));
    const std::vector<std::string> readable = readableKeys(dbFile());
    std::vector<std::string> lost;
    for (int i = 0; i < ROWS; ++i)
        if (!std::binary_search(readable.begin(), readable.end(), keyOf(i))) lost.push_back(keyOf(i));
    ASSERT_FALSE(lost.empty());

    const auto salvage = engine::PreferenceSalvage::read(dbFile());
    EXPECT_EQ(salvage.lostKeys, lost);
    EXPECT_FALSE(salvage.unnamedLosses);
    ASSERT_EQ(salvage.rows.size(), readable.size());

    engine::LogCapture log;
    PreferenceStore store;
    ASSERT_TRUE(store.open(dir.string()));
    EXPECT_EQ(log.count("lost " + std::to_string(lost.size()) + ": " + lost.front()), 1);
}

} // namespace
