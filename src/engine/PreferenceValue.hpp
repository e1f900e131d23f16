#pragma once
// One stored preference: its type and its value, as a row of the store's table holds them
// (columns `type` and `value`). Shared by the store, its changes kept in memory and its salvage.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3_stmt;

namespace engine {

struct PreferenceValue {
    enum class Type { INT, FLOAT, STRING };

    Type type = Type::INT;
    // INT: the whole number as SQLite keeps it (64 bits); FLOAT: the number (NaN for SQLite's
    // NULL, which is how it stores a NaN); STRING: the bytes, NULs included.
    std::variant<std::int64_t, double, std::string> data = std::int64_t{0};

    static PreferenceValue ofInt(std::int64_t v) { return {Type::INT, v}; }
    static PreferenceValue ofFloat(float v) { return {Type::FLOAT, static_cast<double>(v)}; }
    static PreferenceValue ofString(std::string v) { return {Type::STRING, std::move(v)}; }

    // The type stored under `name` ("int", "float" or "string"); none for any other name.
    static std::optional<Type> typeNamed(std::string_view name);
    const char* typeName() const;

    // Reads the current row's columns `typeCol` and `valueCol`; none when the type is not one of ours.
    static std::optional<PreferenceValue> read(sqlite3_stmt* stmt, int typeCol, int valueCol);
    // Binds the type's name at parameter `typeIndex` and the value at `valueIndex`.
    void bind(sqlite3_stmt* stmt, int typeIndex, int valueIndex) const;

    // As the game reads them: ints keep their low 32 bits, as SQLite's own int reader does.
    int asInt() const;
    float asFloat() const;
    std::string asString() const;
    // The value as `tamberlit prefs dump` prints it (floats in their shortest round-trip form).
    std::string text() const;

    bool operator==(const PreferenceValue&) const = default;
};

} // namespace engine
