// The bundle cipher in pieces: what goes through BundleStream's small buffer must come out byte
// for byte as the game's whole-buffer cipher (Encryption) makes and reads it, however the input
// arrives, and an input that cannot be a bundle is an error.
#include "content/cipher/BundleStream.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "content/BundleFixtures.hpp"
#include "content/Encryption.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string PASS = "Wd6kP3sQ";
// A fixed salt, so the streaming and the whole-buffer cipher derive the same key and their output
// can be compared byte for byte.
const std::string SALT_HEX = "7d20c95ab1e3f4068c2d9e5b17";

// Dereferences the parse result unchecked, so SALT_HEX has to stay readable hex.
Bytes salt() { return *BundleKey::saltFromHex(SALT_HEX); }

// An input handed out in pieces of at most `piece` bytes, as a pipe or a slow disk would.
struct Source {
    // Only a reference: the input must outlive the Source, and several sources can read the same
    // bytes.
    const Bytes& bytes;
    std::size_t piece;
    std::size_t at = 0;
    std::ptrdiff_t operator()(std::uint8_t* data, std::size_t size) {
        // The smallest of the room offered, the piece limit and what is left. Once the input is
        // used up this is 0, which tells the stream that the input has ended; a negative count
        // would mean a read error.
        const std::size_t n = std::min({size, piece, bytes.size() - at});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, data);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    }
};

// Collects the output and the largest single write.
struct Sink {
    Bytes bytes;
    std::size_t largestWrite = 0;
    bool operator()(const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        largestWrite = std::max(largestWrite, size);
        // True means the bytes were taken; a sink that returns false stops the stream.
        return true;
    }
};

struct Streamed {
    BundleStream::Result result;
    Sink sink;
};

// Builds a new cipher for each call, so one run's state cannot affect the next. The piece and
// buffer sizes vary separately, so reads may be shorter or longer than the buffer.
Streamed stream(BundleCipher::Direction direction, const Bytes& input, std::size_t piece, std::size_t bufferSize,
                const std::string& pass = PASS) {
    BundleCipher cipher(BundleKey::derive(pass, salt()), direction);
    Source source{input, piece};
    Streamed out;
    // The lambdas refer to source and out.sink instead of passing them by value, so the read
    // position and the collected bytes stay in these objects.
    out.result = BundleStream::run(
        cipher, [&](std::uint8_t* d, std::size_t n) { return source(d, n); },
        [&](const std::uint8_t* d, std::size_t n) { return out.sink(d, n); }, bufferSize);
    return out;
}

struct RoundTripCase {
    std::size_t size;       // bytes of plain text
    std::size_t piece;      // the most a read hands over
    std::size_t bufferSize; // the stream's buffer
};
// GoogleTest finds this by its name and argument type and uses it to print the parameter;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.size << " bytes, reads of " << c.piece << ", buffer " << c.bufferSize;
}

class BundleStreamRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BundleStreamRoundTrip, MatchesTheWholeBufferCipherBothWays) {
    const RoundTripCase& c = GetParam();
    const Bytes plain = bundletest::patterned(c.size);
    // The whole-buffer result is the reference for both directions, made with the same pass phrase
    // and salt.
    const auto whole = Encryption::Encrypt(plain, PASS, salt());
    ASSERT_TRUE(whole.ok()) << whole.error;

    const Streamed enciphered = stream(BundleCipher::Direction::Encipher, plain, c.piece, c.bufferSize);
    ASSERT_TRUE(enciphered.result.ok()) << enciphered.result.error;
    EXPECT_EQ(enciphered.sink.bytes, whole.bytes);
    EXPECT_EQ(enciphered.result.bytesIn, plain.size());
    EXPECT_EQ(enciphered.result.bytesOut, whole.bytes.size());

    // Deciphers the reference bytes and not the stream's own output, so two matching mistakes in
    // the stream cannot cancel out.
    const Streamed deciphered = stream(BundleCipher::Direction::Decipher, whole.bytes, c.piece, c.bufferSize);
    ASSERT_TRUE(deciphered.result.ok()) << deciphered.result.error;
    EXPECT_EQ(deciphered.sink.bytes, plain);
    EXPECT_EQ(deciphered.result.bytesOut, plain.size());

    // Streaming: no write is larger than the buffer (and its one spare block), whatever the size.
    const std::size_t bound = std::max<std::size_t>(c.bufferSize, 32) + BundleCipher::BLOCK_SIZE;
    // A buffer of 64 allows writes of up to 64 + 16 = 80 bytes. A buffer of 16 is counted as 32,
    // which gives 48.
    EXPECT_LE(enciphered.sink.largestWrite, bound);
    EXPECT_LE(deciphered.sink.largestWrite, bound);
}

// Sizes sit on both sides of the block and buffer limits: 15 bytes encipher to 16, but 16 to 32,
// as padding adds at least one byte. Other rows use a buffer of 70, which is no multiple of 16, a
// tiny buffer fed one byte at a time, and inputs larger than the buffer that arrive in uneven
// pieces.
INSTANTIATE_TEST_SUITE_P(Sizes, BundleStreamRoundTrip,
                         ::testing::Values(RoundTripCase{0, 4096, 64}, RoundTripCase{1, 4096, 64},
                                           RoundTripCase{15, 4096, 64}, RoundTripCase{16, 4096, 64},
                                           RoundTripCase{63, 4096, 64}, RoundTripCase{64, 4096, 64},
                                           RoundTripCase{65, 4096, 64}, RoundTripCase{1000, 7, 64},
                                           RoundTripCase{4096, 4096, 70}, RoundTripCase{5000, 1, 16},
                                           RoundTripCase{300000, 65536, BundleStream::DEFAULT_BUFFER_SIZE},
                                           RoundTripCase{3 * 262144 + 5, 100000, BundleStream::DEFAULT_BUFFER_SIZE}));

struct FailureCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* expected; // part of the error text
    Bytes input;          // what the decipher reads
    std::string pass;
};
// Prints the name alone, which keeps the input bytes and the pass phrase out of test output.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BundleStreamFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(BundleStreamFailure, AnInputThatIsNoBundleIsAnError) {
    const FailureCase& c = GetParam();
    const Streamed r = stream(BundleCipher::Direction::Decipher, c.input, 4096, 64, c.pass);
    EXPECT_FALSE(r.result.ok());
    EXPECT_NE(r.result.error.find(c.expected), std::string::npos) << r.result.error;
    // Error texts may end up in logs, so neither the pass phrase nor the salt may appear in them.
    EXPECT_EQ(r.result.error.find(c.pass), std::string::npos) << "no secret in: " << r.result.error;
    EXPECT_EQ(r.result.error.find(SALT_HEX), std::string::npos) << "no secret in: " << r.result.error;
}

// The result is padded to whole blocks: 300 bytes become 304 and 1000 become 1008.
Bytes enciphered(std::size_t size) { return Encryption::Encrypt(bundletest::patterned(size), PASS, salt()).bytes; }
// The amount must not exceed the size, or the unsigned subtraction wraps to a huge length.
Bytes truncated(Bytes b, std::size_t by) {
    b.resize(b.size() - by);
    return b;
}
// Counts from 1 for the last byte; 0 would index one past the end.
Bytes damagedAt(Bytes b, std::size_t fromEnd) {
    b[b.size() - fromEnd] ^= 0x5a;
    return b;
}

// Cutting 1 byte from 304 leaves 303, and 3 from 1008 leaves 1005, which is found only after many
// full buffers of 64. The damaged byte is index 284 of 304, in the block before the last, yet the
// error concerns the padding, which fills 300 to 303 of the plain text. A wrong key could by
// chance produce valid padding, so the fixed pass phrases, salt and input keep that case
// repeatable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BundleStreamFailure,
    ::testing::Values(FailureCase{"Empty", "empty", {}, PASS},
                      FailureCase{"OneByteShort", "not a multiple of 16", truncated(enciphered(300), 1), PASS},
                      FailureCase{"ShorterThanABlock", "not a multiple of 16", Bytes(5, 1), PASS},
                      FailureCase{"ShortAfterFullBuffers", "not a multiple of 16", truncated(enciphered(1000), 3),
                                  PASS},
                      FailureCase{"WrongPassPhrase", "bad padding", enciphered(300), "Wd6kP3sR"},
                      FailureCase{"DamagedLastBlock", "bad padding", damagedAt(enciphered(300), 20), PASS}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundleStream, ReadAndWriteErrorsStopTheStream) {
    const Bytes input = enciphered(1000);
    // One cipher serves the three runs below, so each run after the first starts from whatever the
    // failed one before it left behind.
    BundleCipher cipher(BundleKey::derive(PASS, salt()), BundleCipher::Direction::Decipher);
    auto r = BundleStream::run(
        cipher, [](std::uint8_t*, std::size_t) -> std::ptrdiff_t { return -1; },
        [](const std::uint8_t*, std::size_t) { return true; });
    EXPECT_NE(r.error.find("cannot read"), std::string::npos) << r.error;

    Source source{input, 4096};
    // The input of 1008 bytes is far larger than the 64-byte buffer, so a write is refused while
    // most of the text is still unread.
    r = BundleStream::run(
        cipher, [&](std::uint8_t* d, std::size_t n) { return source(d, n); },
        [](const std::uint8_t*, std::size_t) { return false; }, 64);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;

    // The same cipher starts over for the next text.
    Source again{input, 4096};
    Sink sink;
    r = BundleStream::run(
        cipher, [&](std::uint8_t* d, std::size_t n) { return again(d, n); },
        [&](const std::uint8_t* d, std::size_t n) { return sink(d, n); }, 64);
    ASSERT_TRUE(r.ok()) << r.error;
    // The full 1000 bytes, with nothing left over from the refused run, show that a run resets the
    // cipher before it starts.
    EXPECT_EQ(sink.bytes, bundletest::patterned(1000));
}

TEST(BundleCipher, PaddingTakesOneToSixteenBytesAndIsCheckedWhole) {
    // n is the number of text bytes left for the last block, 0 to 15, so the padding takes 16 - n
    // bytes. At n = 0 the block is padding throughout.
    for (std::size_t n = 0; n < BundleCipher::BLOCK_SIZE; ++n) {
        const Bytes rest = bundletest::patterned(n);
        const auto block = BundleCipher::padded(rest.data(), n);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), block.begin())) << n;
        EXPECT_EQ(BundleCipher::unpaddedSize(block.data()), n);
        auto bad = block;
        // A pad byte lies in 1..16, so flipping this bit adds 64 and gives 65 to 80, more than a
        // block can hold.
        bad[BundleCipher::BLOCK_SIZE - 1] ^= 0x40; // a pad byte out of 1..16
        EXPECT_FALSE(BundleCipher::unpaddedSize(bad.data())) << n;
        // At n = 15 there is a single pad byte, which is both first and last, so the two cannot
        // differ.
        if (n + 1 < BundleCipher::BLOCK_SIZE) {
            auto uneven = block;
            uneven[n] ^= 1; // the first pad byte differs from the last
            EXPECT_FALSE(BundleCipher::unpaddedSize(uneven.data())) << n;
        }
    }
    // A block of zeros would claim a padding of no bytes, which is refused because padding takes
    // at least one.
    std::array<std::uint8_t, BundleCipher::BLOCK_SIZE> zero{};
    EXPECT_FALSE(BundleCipher::unpaddedSize(zero.data()));
}

} // namespace
