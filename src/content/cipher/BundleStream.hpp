#pragma once
// Runs a whole text through a BundleCipher from a reader to a writer, through one buffer of fixed
// size: memory stays the same whatever the size of the bundle. When deciphering, the last block
// read is held back until the end of the input shows it is the last, then its padding is checked
// and taken off; the writer has then seen everything but that block.
//
// An input that cannot be a bundle (empty, or a length that is not a whole number of blocks) is
// an error, as is bad padding; the error text never holds the pass phrase, salt or key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "content/cipher/BundleCipher.hpp"

class BundleStream {
public:
    // Reads up to `size` bytes into `data`: how many (0 only at the end of the input), or -1 on a
    // read error. Short reads are fine; the stream asks again.
    using Reader = std::function<std::ptrdiff_t(std::uint8_t* data, std::size_t size)>;
    // Takes all `size` bytes; false on a write error.
    using Writer = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    struct [[nodiscard]] Result {
        std::uint64_t bytesIn = 0;  // read from the input
        std::uint64_t bytesOut = 0; // handed to the writer
        std::string error;          // empty on success

        bool ok() const { return error.empty(); }
        explicit operator bool() const { return ok(); }
    };

    // Big enough that a read, a cipher call and a write each cost little per byte, small enough to
    // stay in the processor's cache between them.
    static constexpr std::size_t DEFAULT_BUFFER_SIZE = std::size_t{256} * 1024; // bytes

    // `bufferSize` is rounded down to whole blocks (at least two).
    static Result run(BundleCipher& cipher, const Reader& read, const Writer& write,
                      std::size_t bufferSize = DEFAULT_BUFFER_SIZE);
};
