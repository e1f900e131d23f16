#include "content/cipher/BundleKey.hpp"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>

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

} // namespace

BundleKey BundleKey::derive(const std::string& passPhrase, const std::vector<std::uint8_t>& salt) {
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

    BundleKey out;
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

std::optional<std::vector<std::uint8_t>> BundleKey::saltFromHex(const std::string& hex) {
    if (hex.size() != SALT_SIZE * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> out(SALT_SIZE);
    for (std::size_t i = 0; i < SALT_SIZE; ++i) {
        int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}
