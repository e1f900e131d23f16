#pragma once
// What can still be read of a damaged preference file, row by row, without writing to it. The
// SQLite that Debian ships has no recovery API (it is built into the shell only), so this reads
// through SQL: the table front to back and back to front, then every row the key index still names,
// so one bad page costs the rows on that page and no others.
#include <string>
#include <vector>

#include "engine/PreferenceValue.hpp"

namespace engine {

class PreferenceSalvage {
public:
    struct Row {
        std::string key;
        PreferenceValue value;
    };

    // Every row that could be read, in key order.
    std::vector<Row> rows;
    // Keys the index names whose row could not be read, in key order.
    std::vector<std::string> lostKeys;
    // Both the table and its index have unreadable pages, so rows may be lost that no one names.
    bool unnamedLosses = false;

    // Reads `file` (opened read-only) as far as it can; nothing at all when even its schema is gone.
    static PreferenceSalvage read(const std::string& file);
};

} // namespace engine
