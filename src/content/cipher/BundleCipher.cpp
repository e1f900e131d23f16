/*
 * Runs AES-256-CBC in place through an OpenSSL context that carries the chain from one apply() to
 * the next until restart() goes back to the IV. Only whole blocks are accepted, so the caller
 * enciphers the block from padded() last and hands the last deciphered block to unpaddedSize().
 */
#include "content/cipher/BundleCipher.hpp"

#include <algorithm>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// OpenSSL takes int lengths; a larger piece is ciphered in slices of whole blocks.
constexpr std::size_t SLICE = std::size_t{1} << 30; // bytes

} // namespace

struct BundleCipher::Context {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ready = false; // set up for the current text
    // A failed allocation leaves ctx null, which restart() reports as false and the free function
    // accepts.
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

BundleCipher::BundleCipher(const BundleKey& key, Direction direction)
    : context_(std::make_unique<Context>()), key_(key), direction_(direction) {}

BundleCipher::~BundleCipher() { OPENSSL_cleanse(&key_, sizeof key_); }
// Moving leaves context_ null, so the source may only be destroyed or assigned to afterwards.
BundleCipher::BundleCipher(BundleCipher&&) noexcept = default;
BundleCipher& BundleCipher::operator=(BundleCipher&&) noexcept = default;

bool BundleCipher::restart() {
    Context& c = *context_;
    c.ready = c.ctx &&
              EVP_CipherInit_ex(c.ctx, EVP_aes_256_cbc(), nullptr, key_.key.data(), key_.iv.data(),
                                enciphering() ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(c.ctx, 0) == 1;
    return c.ready;
}

bool BundleCipher::apply(std::uint8_t* data, std::size_t size) {
    if (size % BLOCK_SIZE != 0) return false;
    if (!context_->ready && !restart()) return false;
    for (std::size_t at = 0; at < size; at += SLICE) {
        const int len = static_cast<int>(std::min(SLICE, size - at));
        int outLen = 0;
        // With padding off, whole blocks in give the same number of bytes out.
        if (EVP_CipherUpdate(context_->ctx, data + at, &outLen, data + at, len) != 1 || outLen != len) return false;
    }
    return true;
}

std::array<std::uint8_t, BundleCipher::BLOCK_SIZE> BundleCipher::padded(const std::uint8_t* rest, std::size_t size) {
    // PKCS#7 always adds 1..16 bytes, so a whole-block plain text gains a full block.
    std::array<std::uint8_t, BLOCK_SIZE> block{};
    // Only these n bytes are read, so `rest` must point at the tail, not at the start of the text.
    const std::size_t n = size % BLOCK_SIZE;
    std::copy(rest, rest + n, block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), static_cast<std::uint8_t>(BLOCK_SIZE - n));
    return block;
}

std::optional<std::size_t> BundleCipher::unpaddedSize(const std::uint8_t* lastBlock) {
    const std::uint8_t pad = lastBlock[BLOCK_SIZE - 1];
    // The upper bound also keeps BLOCK_SIZE - pad from wrapping.
    if (pad < 1 || pad > BLOCK_SIZE) return std::nullopt;
    for (std::size_t i = BLOCK_SIZE - pad; i < BLOCK_SIZE; ++i)
        if (lastBlock[i] != pad) return std::nullopt;
    return BLOCK_SIZE - pad;
}
