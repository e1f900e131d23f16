/*
 * Moves a text from a reader through the cipher to a writer, one buffer at a time, adding padding
 * when enciphering and checking and removing it when deciphering. run() restarts the cipher,
 * allocates the buffer and hands it to encipher() or decipher(). Both loop over fill(), the cipher
 * and the writer until a short fill marks the end of the input. A failure ends the run with the
 * byte counts reached so far, and output already written stays written.
 */
#include "content/cipher/BundleStream.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t B = BundleCipher::BLOCK_SIZE;

// Reads until `size` bytes are in or the input ends; -1 on a read error.
std::ptrdiff_t fill(const BundleStream::Reader& read, std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t n = read(data + got, size - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

BundleStream::Result fail(BundleStream::Result r, std::string error) {
    r.error = std::move(error);
    return r;
}

BundleStream::Result encipher(BundleCipher& cipher, const BundleStream::Reader& read, const BundleStream::Writer& write,
                              std::uint8_t* buf, std::size_t size) {
    BundleStream::Result r;
    for (;;) {
        const std::ptrdiff_t n = fill(read, buf, size);
        if (n < 0) return fail(r, "cannot read the input");
        r.bytesIn += static_cast<std::uint64_t>(n);
        std::size_t ready = static_cast<std::size_t>(n);
        // An input that exactly fills the buffer is not yet seen as ended: the next fill gives 0,
        // and that round writes one block of padding alone.
        const bool last = ready < size;
        if (last) {
            // The buffer has a block to spare beyond `size` for the padding.
            const std::size_t whole = ready - ready % B;
            // With 20 bytes ready and 16-byte blocks, whole is 16, the 4 bytes over are padded to
            // a full block, and ready becomes 32.
            const auto tail = BundleCipher::padded(buf + whole, ready - whole);
            std::memcpy(buf + whole, tail.data(), B);
            ready = whole + B;
        }
        if (!cipher.apply(buf, ready)) return fail(r, "AES-256-CBC failed");
        if (!write(buf, ready)) return fail(r, "cannot write the output");
        r.bytesOut += ready;
        if (last) return r;
    }
}

BundleStream::Result decipher(BundleCipher& cipher, const BundleStream::Reader& read, const BundleStream::Writer& write,
                              std::uint8_t* buf, std::size_t size) {
    BundleStream::Result r;
    // The deciphered last block seen so far waits at the front of the buffer; the next read lands
    // after it.
    std::size_t held = 0;
    for (;;) {
        const std::ptrdiff_t n = fill(read, buf + held, size);
        if (n < 0) return fail(r, "cannot read the input");
        r.bytesIn += static_cast<std::uint64_t>(n);
        const std::size_t got = static_cast<std::size_t>(n);
        if (got % B != 0)
            return fail(r, "length " + std::to_string(r.bytesIn) + " is not a multiple of " + std::to_string(B));
        if (got > 0) {
            if (!cipher.apply(buf + held, got)) return fail(r, "AES-256-CBC failed");
            // A first read of 48 bytes writes 32 and holds 16. A next read of 32 lands after those
            // 16 and again writes 32, the held block first.
            const std::size_t out = held + got - B;
            if (out > 0 && !write(buf, out)) return fail(r, "cannot write the output");
            r.bytesOut += out;
            // When only one block has come in, out is 0 and source and destination are the same,
            // which memmove allows.
            std::memmove(buf, buf + out, B);
            held = B;
        }
        if (got < size) break;
    }
    // Past this check at least one whole block was read, so the front of the buffer does hold the
    // last block.
    if (r.bytesIn == 0) return fail(r, "empty input, not a bundle");
    const auto keep = BundleCipher::unpaddedSize(buf);
    if (!keep) return fail(r, "bad padding (wrong pass phrase or salt, or damaged file)");
    if (*keep > 0 && !write(buf, *keep)) return fail(r, "cannot write the output");
    r.bytesOut += *keep;
    return r;
}

} // namespace

BundleStream::Result BundleStream::run(BundleCipher& cipher, const Reader& read, const Writer& write,
                                       std::size_t bufferSize) {
    // With 16-byte blocks, 100 becomes 96, and 10 rounds down to 0 and is raised to 32.
    const std::size_t size = std::max(bufferSize - bufferSize % B, 2 * B);
    if (!cipher.restart()) return {0, 0, "cannot set up AES-256-CBC"};
    // One block more than a read fills: the held block when deciphering, the padding when enciphering.
    std::vector<std::uint8_t> buf(size + B);
    return cipher.enciphering() ? encipher(cipher, read, write, buf.data(), size)
                                : decipher(cipher, read, write, buf.data(), size);
}
