/*
 * Converts a typed value between a SQLite row, where it is a type name and a value column, and the
 * variant held in memory. The type name read from a row decides how its value column is fetched,
 * while binding picks the SQLite call from the variant's alternative, so type and data must agree.
 * The accessors return zero or an empty string when the variant holds another alternative.
 */
#include "engine/PreferenceValue.hpp"

#include <charconv>
#include <limits>

#include <sqlite3.h>

namespace engine {

std::optional<PreferenceValue::Type> PreferenceValue::typeNamed(std::string_view name) {
    if (name == "int") return Type::INT;
    if (name == "float") return Type::FLOAT;
    if (name == "string") return Type::STRING;
    return std::nullopt;
}

const char* PreferenceValue::typeName() const {
    switch (type) {
    case Type::INT:
        return "int";
    case Type::FLOAT:
        return "float";
    case Type::STRING:
        break;
    }
    return "string";
}

std::optional<PreferenceValue> PreferenceValue::read(sqlite3_stmt* stmt, int typeCol, int valueCol) {
    const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, typeCol));
    const auto type = typeNamed(typeText ? typeText : "");
    if (!type) return std::nullopt;
    switch (*type) {
    case Type::INT:
        return ofInt(sqlite3_column_int64(stmt, valueCol));
    case Type::FLOAT:
        // Tested before the fetch because sqlite3_column_double turns NULL into 0.0, which would
        // make a stored NaN read back as zero.
        if (sqlite3_column_type(stmt, valueCol) == SQLITE_NULL)
            return PreferenceValue{Type::FLOAT, std::numeric_limits<double>::quiet_NaN()};
        return PreferenceValue{Type::FLOAT, sqlite3_column_double(stmt, valueCol)};
    case Type::STRING:
        break;
    }
    // The text call must come before the byte count, which then measures the UTF-8 form just
    // produced; passing that length keeps embedded NULs.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, valueCol));
    const int n = sqlite3_column_bytes(stmt, valueCol);
    return ofString(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
}

void PreferenceValue::bind(sqlite3_stmt* stmt, int typeIndex, int valueIndex) const {
    sqlite3_bind_text(stmt, typeIndex, typeName(), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int64_t>(&data))
        sqlite3_bind_int64(stmt, valueIndex, *i);
    else if (const auto* d = std::get_if<double>(&data))
        sqlite3_bind_double(stmt, valueIndex, *d);
    else {
        const auto& s = std::get<std::string>(data);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so this value may be destroyed before the
        // statement runs.
        sqlite3_bind_text(stmt, valueIndex, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

int PreferenceValue::asInt() const {
    if (const auto* i = std::get_if<std::int64_t>(&data)) return static_cast<int>(*i);
    return 0;
}

float PreferenceValue::asFloat() const {
    if (const auto* d = std::get_if<double>(&data)) return static_cast<float>(*d);
    return 0.0f;
}

std::string PreferenceValue::asString() const {
    if (const auto* s = std::get_if<std::string>(&data)) return *s;
    return {};
}

std::string PreferenceValue::text() const {
    switch (type) {
    case Type::INT:
        return std::to_string(asInt());
    case Type::FLOAT: {
        char buf[64];
        // Formatting the narrowed float, not the stored double, gives 0.1 rather than
        // 0.10000000149011612.
        const auto res = std::to_chars(buf, buf + sizeof buf, asFloat());
        return std::string(buf, res.ptr);
    }
    case Type::STRING:
        break;
    }
    return asString();
}

} // namespace engine
