#pragma once
// The key and IV of the bundle cipher, derived from a pass phrase and a 13-byte salt by an iterated
// SHA-1 chain (PBKDF1 for the first 20 bytes, two prefixed hashes for the rest). Needs OpenSSL and
// nothing of the engine, so the content tools' cipher links only libcrypto.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BundleKey {
    static constexpr std::size_t KEY_SIZE = 32;  // bytes, AES-256
    static constexpr std::size_t IV_SIZE = 16;   // bytes, one AES block
    static constexpr std::size_t SALT_SIZE = 13; // bytes

    std::array<std::uint8_t, KEY_SIZE> key{};
    std::array<std::uint8_t, IV_SIZE> iv{};

    // Key and IV from a pass phrase (its UTF-8 bytes) and a salt; 102 SHA-1 hashes, no caching.
    static BundleKey derive(const std::string& passPhrase, const std::vector<std::uint8_t>& salt);

    // "5a1f..." (26 hex digits) -> 13 bytes; none for anything else.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> saltFromHex(const std::string& hex);
};
