/*
 * Turns whole bundles into plain bytes and back in one buffer, with BundleKey for the key and
 * BundleCipher for the blocks. The path overloads of Decrypt feed one another: the first adds the
 * pass phrase from the settings, the second the salt, and the third reads the file. Every cipher
 * pass goes through run(), which pads or unpads and reports errors without logging, so a new entry
 * point must log its own failures.
 */
#include "content/Encryption.hpp"

#include "engine/Log.hpp"
#include "engine/Settings.hpp"

// ---- Transform -----------------------------------------------------------------------------------

Encryption::Transform::Transform(const KeyAndIv& keyIv, BundleCipher::Direction direction)
    : cipher_(keyIv, direction) {}

Encryption::Transform Encryption::Transform::encryptor(const KeyAndIv& keyIv) {
    return Transform(keyIv, BundleCipher::Direction::Encipher);
}
Encryption::Transform Encryption::Transform::decryptor(const KeyAndIv& keyIv) {
    return Transform(keyIv, BundleCipher::Direction::Decipher);
}

Encryption::Transform::~Transform() = default;
Encryption::Transform::Transform(Transform&&) noexcept = default;
Encryption::Transform& Encryption::Transform::operator=(Transform&&) noexcept = default;

// ---- Derivation ----------------------------------------------------------------------------------

Encryption::KeyAndIv Encryption::DeriveKeyAndIv(const std::string& passPhrase, const engine::Bytes& salt) {
    return BundleKey::derive(passPhrase, salt);
}

std::optional<engine::Bytes> Encryption::SaltFromHex(const std::string& hex) { return BundleKey::saltFromHex(hex); }

// ---- Cipher --------------------------------------------------------------------------------------

bool Encryption::CanPerformCryptography(const engine::Bytes& data) { return !data.empty(); }

namespace {

// The whole transform in place, without logging; public entry points log once on failure.
Encryption::Result run(BundleCipher& cipher, engine::Bytes data) {
    constexpr std::size_t B = Encryption::BLOCK_SIZE;
    if (cipher.enciphering()) {
        // Splits off the last partial block: 35 bytes give whole = 32 and a tail of 3, which
        // padded() fills up to 16, for 48 in all. The tail is copied out first because the resize
        // drops those bytes.
        const std::size_t whole = data.size() - data.size() % B;
        const auto tail = BundleCipher::padded(data.data() + whole, data.size() - whole);
        data.resize(whole);
        data.insert(data.end(), tail.begin(), tail.end());
    } else if (data.size() % B != 0) {
        return {{}, "length " + std::to_string(data.size()) + " is not a multiple of 16"};
    } else if (data.empty()) {
        // Zero passes the length test above, so it is caught here; otherwise size - B below would
        // wrap around and point outside the buffer.
        return {{}, "no data to decipher"};
    }
    // Starting from the IV each time is what lets one transform serve several texts in a row.
    if (!cipher.restart()) return {{}, "cannot set up AES-256-CBC"};
    if (!cipher.apply(data.data(), data.size())) return {{}, "AES-256-CBC failed"};
    if (!cipher.enciphering()) {
        // Padding sits in the last block alone. For 48 bytes ending in thirteen bytes of 13, keep
        // is 3 and the size becomes 48 - 16 + 3 = 35.
        const auto keep = BundleCipher::unpaddedSize(data.data() + data.size() - B);
        if (!keep) return {{}, "bad padding (wrong pass phrase or salt, or damaged file)"};
        data.resize(data.size() - B + *keep);
    }
    return {std::move(data), {}};
}

} // namespace

Encryption::Result Encryption::PerformCryptography(Transform& transform, engine::Bytes data) {
    Result r = run(transform.cipher_, std::move(data));
    if (!r.ok()) engine::Log::error("cipher: " + r.error);
    return r;
}

// The text must not be empty, since ok() judges a result by its error alone.
Encryption::Result Encryption::fail(const std::string& error) {
    engine::Log::error(error);
    return {{}, error};
}

// Hands the reason back through `error` instead of logging it, so that the caller can put its own
// context in front.
std::optional<engine::Bytes> Encryption::saltSetting(std::string& error) {
    auto salt = SaltFromHex(engine::Settings::instance().getString("bundleSaltHex"));
    if (!salt) error = "the setting bundleSaltHex is not 26 hex digits";
    return salt;
}

Encryption::Result Encryption::Decrypt(const std::string& input) {
    const std::string pass = engine::Settings::instance().getString("bundlePassPhrase");
    if (pass.empty()) return fail("cannot decipher " + input + ": the setting bundlePassPhrase is empty");
    return Decrypt(input, pass);
}

Encryption::Result Encryption::Decrypt(const std::string& input, const std::string& skey) {
    std::string error;
    auto salt = saltSetting(error);
    if (!salt) return fail("cannot decipher " + input + ": " + error);
    return Decrypt(input, skey, *salt);
}

Encryption::Result Encryption::Decrypt(const std::string& input, const std::string& skey, const engine::Bytes& salt) {
    const KeyAndIv keyIv = DeriveKeyAndIv(skey, salt);
    auto bytes = engine::Files::readAll(input);
    if (!bytes) return fail("cannot decipher " + input + ": cannot read the file");
    // An empty file is returned as it is; the bundle loader reports it.
    if (!CanPerformCryptography(*bytes)) return {};
    Transform transform = Transform::decryptor(keyIv);
    // Calls run() directly: PerformCryptography would log a line of its own before fail() logs the
    // one with the path.
    Result r = run(transform.cipher_, std::move(*bytes));
    if (!r.ok()) return fail("cannot decipher " + input + ": " + r.error);
    return r;
}

Encryption::Result Encryption::DecryptBytes(engine::Bytes data, const std::string& skey, const engine::Bytes& salt) {
    // Empty data counts as a success here, as it does for an empty file; run() would return an
    // error for it.
    if (!CanPerformCryptography(data)) return {};
    const KeyAndIv keyIv = DeriveKeyAndIv(skey, salt);
    Transform transform = Transform::decryptor(keyIv);
    Result r = run(transform.cipher_, std::move(data));
    if (!r.ok()) return fail("cannot decipher: " + r.error);
    return r;
}

// Empty input is valid in this direction: it becomes a single block of padding, 16 bytes long.
Encryption::Result Encryption::Encrypt(engine::Bytes bytes, const std::string& skey, const engine::Bytes& salt) {
    const KeyAndIv keyIv = DeriveKeyAndIv(skey, salt);
    Transform transform = Transform::encryptor(keyIv);
    Result r = run(transform.cipher_, std::move(bytes));
    if (!r.ok()) return fail("cannot encipher: " + r.error);
    return r;
}

Encryption::Result Encryption::Encrypt(engine::Bytes bytes, const std::string& skey) {
    std::string error;
    auto salt = saltSetting(error);
    if (!salt) return fail("cannot encipher: " + error);
    return Encrypt(std::move(bytes), skey, *salt);
}
