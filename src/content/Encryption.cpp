#include "content/Encryption.hpp"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace {

using Digest = std::array<std::uint8_t, 20>; // one SHA-1 hash

// SHA-1 of a then b. The digest is fetched once: OpenSSL 3's implicit fetch per hash costs more
// than the hash itself.
Digest sha1(EVP_MD_CTX* md, const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize) {
    static EVP_MD* const SHA1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    Digest out{};
    unsigned int len = 0;
    EVP_DigestInit_ex(md, SHA1, nullptr);
    if (aSize > 0) EVP_DigestUpdate(md, a, aSize);
    if (bSize > 0) EVP_DigestUpdate(md, b, bSize);
    EVP_DigestFinal_ex(md, out.data(), &len);
    return out;
}

// OpenSSL takes int lengths; a bundle larger than this is processed in slices of whole blocks.
constexpr std::size_t SLICE = std::size_t{1} << 30;

} // namespace

// ---- Transform -----------------------------------------------------------------------------------

struct Encryption::Transform::Context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

Encryption::Transform::Transform(const KeyAndIv& keyIv, bool encrypting)
    : context_(std::make_unique<Context>()), keyIv_(keyIv), encrypting_(encrypting) {}

Encryption::Transform Encryption::Transform::encryptor(const KeyAndIv& keyIv) { return Transform(keyIv, true); }
Encryption::Transform Encryption::Transform::decryptor(const KeyAndIv& keyIv) { return Transform(keyIv, false); }

Encryption::Transform::~Transform() { OPENSSL_cleanse(&keyIv_, sizeof keyIv_); }
Encryption::Transform::Transform(Transform&&) noexcept = default;
Encryption::Transform& Encryption::Transform::operator=(Transform&&) noexcept = default;

// ---- Derivation ----------------------------------------------------------------------------------

Encryption::KeyAndIv Encryption::DeriveKeyAndIv(const std::string& passPhrase, const engine::Bytes& salt) {
    // std::string holds the UTF-8 bytes as they are; no byte-order mark is ever added.
    const auto* p = reinterpret_cast<const std::uint8_t*>(passPhrase.data());
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    Digest base = sha1(md, p, passPhrase.size(), salt.data(), salt.size());
    for (int i = 0; i < 98; ++i) base = sha1(md, base.data(), base.size(), nullptr, 0);

    // block(0) is the 100th hash of the chain (PBKDF1); blocks 1 and 2 prefix the digit "1" / "2".
    const std::uint8_t one = '1', two = '2';
    Digest block0 = sha1(md, base.data(), base.size(), nullptr, 0);
    Digest block1 = sha1(md, &one, 1, base.data(), base.size());
    Digest block2 = sha1(md, &two, 1, base.data(), base.size());
    EVP_MD_CTX_free(md);

    KeyAndIv out;
    std::copy(block0.begin(), block0.end(), out.key.begin());
    std::copy(block1.begin(), block1.begin() + 12, out.key.begin() + 20);
    std::copy(block0.begin() + 8, block0.begin() + 16, out.iv.begin());
    std::copy(block2.begin(), block2.begin() + 8, out.iv.begin() + 8);

    OPENSSL_cleanse(base.data(), base.size());
    OPENSSL_cleanse(block0.data(), block0.size());
    OPENSSL_cleanse(block1.data(), block1.size());
    OPENSSL_cleanse(block2.data(), block2.size());
    return out;
}

std::optional<engine::Bytes> Encryption::SaltFromHex(const std::string& hex) {
    if (hex.size() != SALT_SIZE * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    engine::Bytes out(SALT_SIZE);
    for (std::size_t i = 0; i < SALT_SIZE; ++i) {
        int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

// ---- Cipher --------------------------------------------------------------------------------------

bool Encryption::CanPerformCryptography(const engine::Bytes& data) { return !data.empty(); }

namespace {

// The whole transform without logging; public entry points log once on failure.
Encryption::Result run(Encryption::Transform& transform, EVP_CIPHER_CTX* ctx, const Encryption::KeyAndIv& keyIv,
                       engine::Bytes data) {
    constexpr std::size_t B = Encryption::BLOCK_SIZE;
    const bool enc = transform.encrypting();

    if (enc) {
        // PKCS#7 always adds 1..16 bytes, so a whole-block plain text gains a full block.
        const std::size_t pad = B - data.size() % B;
        data.insert(data.end(), pad, static_cast<std::uint8_t>(pad));
    } else if (data.size() % B != 0) {
        return {{}, "length " + std::to_string(data.size()) + " is not a multiple of 16"};
    } else if (data.empty()) {
        return {{}, "no data to decipher"};
    }

    // Padding is handled here, with OpenSSL's off, so every block is ciphered in place and nothing
    // is held back between calls: the input buffer becomes the output buffer.
    if (EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, keyIv.key.data(), keyIv.iv.data(), enc ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1)
        return {{}, "cannot set up AES-256-CBC"};

    for (std::size_t at = 0; at < data.size(); at += SLICE) {
        const int len = static_cast<int>(std::min(SLICE, data.size() - at));
        int outLen = 0;
        if (EVP_CipherUpdate(ctx, data.data() + at, &outLen, data.data() + at, len) != 1 || outLen != len)
            return {{}, "AES-256-CBC failed"};
    }
    int finalLen = 0;
    std::uint8_t tail[Encryption::BLOCK_SIZE];
    if (EVP_CipherFinal_ex(ctx, tail, &finalLen) != 1 || finalLen != 0) return {{}, "AES-256-CBC failed"};

    if (!enc) {
        // A wrong pass phrase or salt, or a damaged last block, almost always shows as bad padding.
        const std::uint8_t pad = data.back();
        bool good = pad >= 1 && pad <= B;
        if (good)
            for (std::size_t i = data.size() - pad; i < data.size(); ++i) good = good && data[i] == pad;
        if (!good) return {{}, "bad padding (wrong pass phrase or salt, or damaged file)"};
        data.resize(data.size() - pad);
    }
    return {std::move(data), {}};
}

} // namespace

Encryption::Result Encryption::PerformCryptography(Transform& transform, engine::Bytes data) {
    Result r = run(transform, transform.context_->ctx, transform.keyIv_, std::move(data));
    if (!r.ok()) engine::Log::error("cipher: " + r.error);
    return r;
}

Encryption::Result Encryption::fail(const std::string& error) {
    engine::Log::error(error);
    return {{}, error};
}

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
    Result r = run(transform, transform.context_->ctx, keyIv, std::move(*bytes));
    if (!r.ok()) return fail("cannot decipher " + input + ": " + r.error);
    return r;
}

Encryption::Result Encryption::DecryptBytes(engine::Bytes data, const std::string& skey, const engine::Bytes& salt) {
    if (!CanPerformCryptography(data)) return {};
    const KeyAndIv keyIv = DeriveKeyAndIv(skey, salt);
    Transform transform = Transform::decryptor(keyIv);
    Result r = run(transform, transform.context_->ctx, keyIv, std::move(data));
    if (!r.ok()) return fail("cannot decipher: " + r.error);
    return r;
}

Encryption::Result Encryption::Encrypt(engine::Bytes bytes, const std::string& skey, const engine::Bytes& salt) {
    const KeyAndIv keyIv = DeriveKeyAndIv(skey, salt);
    Transform transform = Transform::encryptor(keyIv);
    Result r = run(transform, transform.context_->ctx, keyIv, std::move(bytes));
    if (!r.ok()) return fail("cannot encipher: " + r.error);
    return r;
}

Encryption::Result Encryption::Encrypt(engine::Bytes bytes, const std::string& skey) {
    std::string error;
    auto salt = saltSetting(error);
    if (!salt) return fail("cannot encipher: " + error);
    return Encrypt(std::move(bytes), skey, *salt);
}
