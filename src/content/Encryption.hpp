#pragma once
// The bundle cipher: song bundles are stored as AES-256-CBC ciphertext (PKCS#7 padding, no header),
// with key and IV derived from a pass phrase and a 13-byte salt by an iterated SHA-1 chain.
//
// Failures come back as values, not exceptions: every operation returns an Encryption::Result that
// holds either the bytes or a non-empty error text, and writes one error line to the engine log. A
// missing file, a length that is not a multiple of 16 or a wrong pass phrase / salt (seen as bad
// padding) therefore never unwinds through game code; the chart loader checks `ok()` and logs its
// own load-failure message. The pass phrase and salt never appear in any error text or log line.
//
// Memory: the file is read into one buffer that is deciphered in place and returned, so a decipher
// holds the bundle once (plus whatever the file read needs), not three copies. The content tools
// stream instead (BundleStream), through one small buffer.
#include <optional>
#include <string>

#include "content/cipher/BundleCipher.hpp"
#include "content/cipher/BundleKey.hpp"
#include "engine/Files.hpp"

class Encryption {
public:
    static constexpr std::size_t KEY_SIZE = BundleKey::KEY_SIZE;
    static constexpr std::size_t IV_SIZE = BundleKey::IV_SIZE;
    static constexpr std::size_t BLOCK_SIZE = BundleCipher::BLOCK_SIZE;
    static constexpr std::size_t SALT_SIZE = BundleKey::SALT_SIZE;

    // Bytes on success, or an error text (empty bytes then).
    struct [[nodiscard]] Result {
        engine::Bytes bytes;
        std::string error; // empty on success

        bool ok() const { return error.empty(); }
        explicit operator bool() const { return ok(); }
    };

    using KeyAndIv = BundleKey;

    // A block-cipher transform in one direction under one key and IV. It buffers nothing between
    // calls: PerformCryptography pads or unpads itself, so a transform can be reused.
    class Transform {
    public:
        static Transform encryptor(const KeyAndIv& keyIv);
        static Transform decryptor(const KeyAndIv& keyIv);
        ~Transform();
        Transform(Transform&&) noexcept;
        Transform& operator=(Transform&&) noexcept;
        Transform(const Transform&) = delete;
        Transform& operator=(const Transform&) = delete;

    private:
        friend class Encryption;
        Transform(const KeyAndIv& keyIv, BundleCipher::Direction direction);
        BundleCipher cipher_;
    };

    // Reads the bundle at `input` and deciphers it with the pass phrase and salt from the settings
    // "bundlePassPhrase" and "bundleSaltHex" (26 hex digits).
    static Result Decrypt(const std::string& input);
    // As above with the pass phrase `skey`; the salt still comes from the settings.
    static Result Decrypt(const std::string& input, const std::string& skey);
    // Fully explicit, for the content tools (`--pass`, `--salt`).
    static Result Decrypt(const std::string& input, const std::string& skey, const engine::Bytes& salt);

    // Deciphers bytes already in memory (in place, the buffer is moved into the result).
    static Result DecryptBytes(engine::Bytes data, const std::string& skey, const engine::Bytes& salt);

    // The inverse, used by the content tools to produce bundles: PKCS#7 padding then AES-256-CBC.
    static Result Encrypt(engine::Bytes bytes, const std::string& skey, const engine::Bytes& salt);
    // With the salt from the settings.
    static Result Encrypt(engine::Bytes bytes, const std::string& skey);

    // Runs `transform` over the whole of `data`, final block included: when encrypting the padding
    // is added, when deciphering it is checked and removed. Works in place on `data`.
    static Result PerformCryptography(Transform& transform, engine::Bytes data);
    // True when `data` holds at least one byte.
    static bool CanPerformCryptography(const engine::Bytes& data);

    // Key and IV from a pass phrase (its UTF-8 bytes) and a salt; 102 SHA-1 hashes, no caching.
    static KeyAndIv DeriveKeyAndIv(const std::string& passPhrase, const engine::Bytes& salt);

    // "5a1f..." (26 hex digits) -> 13 bytes; none for anything else.
    [[nodiscard]] static std::optional<engine::Bytes> SaltFromHex(const std::string& hex);

private:
    static Result fail(const std::string& error);
    [[nodiscard]] static std::optional<engine::Bytes> saltSetting(std::string& error);
};
