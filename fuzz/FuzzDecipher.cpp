// Deciphering any bytes: a wrong length or padding must come back as an error, never a crash, and
// the tools' stream (a small buffer, so many refills and a held-back last block) must give exactly
// what the game's whole-buffer decipher gives. The key is derived once (its derivation is the slow
// part and takes no input).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Quiet.hpp"
#include "content/Encryption.hpp"
#include "content/cipher/BundleStream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    static const Encryption::KeyAndIv keyIv =
        Encryption::DeriveKeyAndIv("fuzz pass phrase", *Encryption::SaltFromHex("0102030405060708090a0b0c0d"));
    static Encryption::Transform decryptor = Encryption::Transform::decryptor(keyIv);
    const auto whole = Encryption::PerformCryptography(decryptor, engine::Bytes(data, data + size));

    BundleCipher cipher(keyIv, BundleCipher::Direction::Decipher);
    std::size_t at = 0;
    engine::Bytes streamed;
    const auto read = [&](std::uint8_t* out, std::size_t want) -> std::ptrdiff_t {
        const std::size_t n = std::min(want, size - at);
        std::copy(data + at, data + at + n, out);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
    const auto write = [&](const std::uint8_t* bytes, std::size_t n) {
        streamed.insert(streamed.end(), bytes, bytes + n);
        return true;
    };
    const BundleStream::Result result = BundleStream::run(cipher, read, write, 4 * BundleCipher::BLOCK_SIZE);
    if (result.ok() != whole.ok()) std::abort();
    if (result.ok() && streamed != whole.bytes) std::abort();
    return 0;
}
