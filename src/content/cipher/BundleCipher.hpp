#pragma once
// The bundle cipher, AES-256-CBC with PKCS#7 padding and no header, applied in pieces: the chain
// of blocks carries over from one piece to the next, so a bundle of any size can go through one
// buffer of fixed size (BundleStream) as well as be ciphered in place as a whole (Encryption).
// Padding is added and checked here, with OpenSSL's off, so every piece is ciphered in place and
// nothing is held back inside OpenSSL between pieces.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "content/cipher/BundleKey.hpp"

class BundleCipher {
public:
    static constexpr std::size_t BLOCK_SIZE = 16; // bytes

    enum class Direction { Encipher, Decipher };

    BundleCipher(const BundleKey& key, Direction direction);
    ~BundleCipher();
    BundleCipher(BundleCipher&& other) noexcept;
    BundleCipher& operator=(BundleCipher&& other) noexcept;
    BundleCipher(const BundleCipher&) = delete;
    BundleCipher& operator=(const BundleCipher&) = delete;

    bool enciphering() const { return direction_ == Direction::Encipher; }

    // Goes back to the IV: the next piece starts a new text. False when OpenSSL cannot set up.
    [[nodiscard]] bool restart();
    // Ciphers `size` bytes in place (a multiple of BLOCK_SIZE), continuing the pieces before.
    [[nodiscard]] bool apply(std::uint8_t* data, std::size_t size);

    // The last 0..15 bytes of a plain text padded to one whole block, still to be enciphered.
    static std::array<std::uint8_t, BLOCK_SIZE> padded(const std::uint8_t* rest, std::size_t size);
    // How many bytes of a deciphered last block are text; none when its padding is bad, which is
    // how a wrong pass phrase or salt, or a damaged last block, almost always shows.
    static std::optional<std::size_t> unpaddedSize(const std::uint8_t* lastBlock);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    BundleKey key_;
    Direction direction_;
};
