/*
 * Tests that enciphering and deciphering undo each other, that a failed decipher returns no bytes
 * and logs a single line, and that the derived key and IV agree with OpenSSL. Most tests encipher
 * a repeatable byte pattern with one shared pass phrase and salt, write it to a directory of their
 * own and decipher it by path. Decrypt can also take the pass phrase and salt from the
 * process-wide settings, so the fixture clears the overrides after each test. The last tests
 * rebuild the key and IV from OpenSSL primitives and exchange files with its command line tool.
 */
#include "content/Encryption.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"

namespace fs = std::filesystem;
using engine::Bytes;

namespace {

const std::string PASS = "Tq3vN8pZ";
// 26 hex digits, so 13 bytes; index 12 is the last byte, which the WrongSalt case relies on.
const std::string SALT_HEX = "0b7e41d29a3fc8605e17b2d49c";

Bytes salt() { return *Encryption::SaltFromHex(SALT_HEX); }

// The same size and seed give the same bytes on every run and platform, because the standard fixes
// the output of mt19937. A failure can therefore be repeated exactly.
Bytes pattern(std::size_t size, unsigned seed = 7) {
    std::mt19937 rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Writes the high four bits first, so the byte 0x5a becomes "5a", the order the openssl tool
// expects for -K and -iv.
std::string hex(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

class EncryptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests apart. Names of
        // parameterized tests contain a slash, as in "Name/bytes16", so the path can be nested and
        // needs create_directories.
        dir_ = fs::temp_directory_path() / ("tamberlit-cipher-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Settings is a singleton; an override left behind would reach later tests in the same
        // process.
        engine::Settings::instance().clearOverrides();
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Uses EXPECT because ASSERT macros can't be used in a function that returns a value. The path
    // comes back even when the write failed, and the calling test goes on.
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string p = path(name);
        EXPECT_TRUE(engine::Files::writeAllAtomic(p, bytes));
        return p;
    }

    // A bundle enciphered with PASS and the test salt, written to disk.
    std::string enciphered(const std::string& name, const Bytes& plain) const {
        auto cipher = Encryption::Encrypt(plain, PASS, salt());
        EXPECT_TRUE(cipher.ok()) << cipher.error;
        return write(name, cipher.bytes);
    }

    fs::path dir_;
};

// ---- Round trips ---------------------------------------------------------------------------------

class EncryptionRoundTrip : public EncryptionTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EncryptionRoundTrip, DeciphersExactlyWhatWasEnciphered) {
    const std::size_t size = GetParam();
    const Bytes plain = pattern(size);

    auto cipher = Encryption::Encrypt(plain, PASS, salt());
    ASSERT_TRUE(cipher.ok()) << cipher.error;
    // PKCS#7 always pads: a whole-block bundle gains a full extra block.
    EXPECT_EQ(cipher.bytes.size(), (size / 16 + 1) * 16);
    // Shorter inputs have no full first block, and begin() + 16 would run past the end of plain.
    if (size >= 16) {
        EXPECT_NE(Bytes(cipher.bytes.begin(), cipher.bytes.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
    }

    const std::string file = write("bundle", cipher.bytes);
    auto back = Encryption::Decrypt(file, PASS, salt());
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.bytes, plain);
}

// The lengths sit on both sides of the block boundary: 0, 1 and 15 bytes encipher to 16, while 16
// and 17 encipher to 32. The large one, 4194307 bytes, becomes 4194320. The generated names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lengths, EncryptionRoundTrip, ::testing::Values(0, 1, 15, 16, 17, 4 * 1024 * 1024 + 3),
                         [](const auto& info) { return "bytes" + std::to_string(info.param); });

// With only a path, both secrets come from the settings; with a pass phrase given, only the salt
// does. Both settings must match what enciphered() used.
TEST_F(EncryptionTest, DecryptUsesPassPhraseAndSaltFromSettings) {
    const Bytes plain = pattern(1000);
    const std::string file = enciphered("bundle", plain);
    engine::Settings::instance().set("bundlePassPhrase", PASS);
    engine::Settings::instance().set("bundleSaltHex", SALT_HEX);

    auto viaSettings = Encryption::Decrypt(file);
    ASSERT_TRUE(viaSettings.ok()) << viaSettings.error;
    EXPECT_EQ(viaSettings.bytes, plain);

    auto viaKey = Encryption::Decrypt(file, PASS);
    ASSERT_TRUE(viaKey.ok()) << viaKey.error;
    EXPECT_EQ(viaKey.bytes, plain);
}

// A zero-length file is not what enciphering an empty bundle gives, since that is one 16-byte
// padding block. Decrypt still treats it as a success and logs nothing.
TEST_F(EncryptionTest, EmptyFileGivesEmptyBytesWithoutError) {
    engine::LogCapture log;
    const std::string file = write("empty", {});
    auto r = Encryption::Decrypt(file, PASS, salt());
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(EncryptionTest, RepeatedCallsGiveIdenticalResults) {
    const Bytes plain = pattern(5000, 3);
    const std::string file = enciphered("bundle", plain);
    auto first = Encryption::Decrypt(file, PASS, salt());
    auto second = Encryption::Decrypt(file, PASS, salt());
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.bytes, plain);

    // A transform is reusable: each run restarts from the derived IV.
    auto transform = Encryption::Transform::encryptor(Encryption::DeriveKeyAndIv(PASS, salt()));
    auto a = Encryption::PerformCryptography(transform, plain);
    auto b = Encryption::PerformCryptography(transform, plain);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.bytes, Encryption::Encrypt(plain, PASS, salt()).bytes);
}

TEST_F(EncryptionTest, DamageThatKeepsThePaddingValidGivesGarbledBytes) {
    const Bytes plain = pattern(4096);
    auto cipher = Encryption::Encrypt(plain, PASS, salt()).bytes;
    // CBC deciphers a block and then XORs it with the previous cipher block. The flipped bit
    // garbles all of plain block 0 and flips one bit in byte 21, in block 1. Bytes from 32 on,
    // padding included, depend only on untouched blocks.
    cipher[5] ^= 0x40; // first block: only the first two plain blocks change
    auto r = Encryption::Decrypt(write("bundle", cipher), PASS, salt());
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.bytes.size(), plain.size());
    EXPECT_NE(r.bytes, plain);
    EXPECT_EQ(Bytes(r.bytes.begin() + 32, r.bytes.end()), Bytes(plain.begin() + 32, plain.end()));
}

// ---- Failures ------------------------------------------------------------------------------------

struct FailureCase {
    // Becomes part of the generated test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* expected; // part of the error text
    // Builds the file to read from a good enciphered bundle; returns the pass phrase and salt to use.
    std::function<void(Bytes& file, std::string& pass, Bytes& salt, bool& missing)> setUp;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << "error with: " << c.expected; }

class EncryptionFailure : public EncryptionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EncryptionFailure, FailsWithOneClearLogLineAndNoSecret) {
    const FailureCase& c = GetParam();
    Bytes file = Encryption::Encrypt(pattern(3000), PASS, salt()).bytes;
    std::string pass = PASS;
    Bytes s = salt();
    bool missing = false;
    c.setUp(file, pass, s, missing);
    const std::string p = missing ? path("absent") : write("bundle", file);

    // Starts after the file has been prepared, so the line counts below cover Decrypt alone.
    engine::LogCapture log;
    auto r = Encryption::Decrypt(p, pass, s);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(p), std::string::npos) << "the error names the file: " << r.error;
    EXPECT_EQ(log.count("cannot decipher"), 1);
    EXPECT_EQ(log.lines().size(), 1u);
    // Both phrases are searched for because WrongPassPhrase makes pass differ from PASS.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(PASS), std::string::npos);
        EXPECT_EQ(line.find(pass), std::string::npos);
        EXPECT_EQ(line.find(SALT_HEX), std::string::npos);
    }
}

// The good file is 3008 bytes: 3000 of data and 8 of padding, each 0x08. Size - 20 is offset 2988,
// byte 12 of the block before the last, so CBC carries the change into byte 12 of the last plain
// block, turning 0x08 into 0x52. A wrong key gives a random-looking last block, whose padding is
// valid by chance about once in 256. The fixed inputs make the outcome repeatable, but changing
// the pass phrase, salt or pattern could make such a case decipher without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptionFailure,
    ::testing::Values(
        FailureCase{"WrongPassPhrase", "bad padding", [](Bytes&, std::string& p, Bytes&, bool&) { p = "Tq3vN8pY"; }},
        FailureCase{"WrongSalt", "bad padding", [](Bytes&, std::string&, Bytes& s, bool&) { s[12] ^= 1; }},
        FailureCase{"LengthNotMultipleOf16", "not a multiple of 16",
                    [](Bytes& f, std::string&, Bytes&, bool&) { f.pop_back(); }},
        FailureCase{"ShortFile", "not a multiple of 16", [](Bytes& f, std::string&, Bytes&, bool&) { f.resize(5); }},
        FailureCase{"DamagedLastBlock", "bad padding",
                    [](Bytes& f, std::string&, Bytes&, bool&) { f[f.size() - 20] ^= 0x5a; }},
        FailureCase{"MissingFile", "cannot read", [](Bytes&, std::string&, Bytes&, bool& m) { m = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncryptionTest, BadSaltSettingFailsWithoutCrashOrLeak) {
    const std::string file = enciphered("bundle", pattern(100));
    engine::Settings::instance().set("bundlePassPhrase", PASS);
    // Among these are a salt of 12 bytes, one of 14, and one of the right length that starts with
    // digits that aren't hex.
    for (const std::string bad :
         {"", "0b7e41d29a3fc8605e17b2d4", "0b7e41d29a3fc8605e17b2d49c00", "zz7e41d29a3fc8605e17b2d49c"}) {
        engine::Settings::instance().set("bundleSaltHex", bad);
        // Created anew on each pass, so one line is expected per bad salt and not a running total.
        engine::LogCapture log;
        auto r = Encryption::Decrypt(file);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.error.find("bundleSaltHex"), std::string::npos) << r.error;
        EXPECT_EQ(log.lines().size(), 1u);
        if (!bad.empty()) {
            EXPECT_FALSE(log.contains(bad));
        }
    }
    // Puts back a good salt, so that the error can only come from the pass phrase setting.
    engine::Settings::instance().set("bundleSaltHex", SALT_HEX);
    engine::Settings::instance().set("bundlePassPhrase", "");
    auto r = Encryption::Decrypt(file);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("bundlePassPhrase"), std::string::npos) << r.error;
}

// ---- Known answers -------------------------------------------------------------------------------

// OpenSSL's EVP_BytesToKey with no salt and count c makes its first 20 bytes the c-th SHA-1 of the
// input, so fed "pass phrase then salt" it is an independent PBKDF1 implementation.
std::array<std::uint8_t, 20> pbkdf1(const std::string& pass, const Bytes& s, int count) {
    Bytes input(pass.begin(), pass.end());
    input.insert(input.end(), s.begin(), s.end());
    unsigned char key[32], iv[16];
    EXPECT_EQ(EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), nullptr, input.data(), static_cast<int>(input.size()),
                             count, key, iv),
              32);
    std::array<std::uint8_t, 20> out{};
    // Only the first digest is PBKDF1. To fill 32 key and 16 IV bytes, EVP_BytesToKey makes more
    // digests that chain in the one before, so the rest is dropped.
    std::copy(key, key + 20, out.begin());
    return out;
}

// The prefix goes in as its character code, so '1' is the byte 0x31 and not 0x01. The digest
// covers 21 bytes.
std::array<std::uint8_t, 20> sha1WithPrefix(char prefix, const std::array<std::uint8_t, 20>& base) {
    Bytes input{static_cast<std::uint8_t>(prefix)};
    input.insert(input.end(), base.begin(), base.end());
    std::array<std::uint8_t, 20> out{};
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(input.data(), input.size(), out.data(), &len, EVP_sha1(), nullptr), 1);
    return out;
}

TEST_F(EncryptionTest, KeyAndIvMatchAnIndependentPbkdf1) {
    for (const auto& [pass, saltHex] : {std::pair<std::string, std::string>{PASS, SALT_HEX},
                                        {"Kv7mQ2xL", "5a1f93c4e07b28d6b14c3e9f72"},
                                        {"aaaaaaaa", "00000000000000000000000000"}}) {
        const Bytes s = *Encryption::SaltFromHex(saltHex);
        const auto keyIv = Encryption::DeriveKeyAndIv(pass, s);
        const auto block0 = pbkdf1(pass, s, 100);
        // One round fewer than block0: block0 is the SHA-1 of base, and the later blocks hash the
        // same base behind a counter character.
        const auto base = pbkdf1(pass, s, 99);
        const auto block1 = sha1WithPrefix('1', base);
        const auto block2 = sha1WithPrefix('2', base);

        // The key is the 20 bytes of block0 followed by the first 12 of block1.
        Bytes key(block0.begin(), block0.end());
        key.insert(key.end(), block1.begin(), block1.begin() + 12);
        // The IV doesn't carry on where the key stopped, at byte 12 of block1. It takes bytes 8 to
        // 15 of block0, which are also in the key, then the first 8 of block2. Any other layout
        // would leave existing bundles undecipherable.
        Bytes iv(block0.begin() + 8, block0.begin() + 16);
        iv.insert(iv.end(), block2.begin(), block2.begin() + 8);

        EXPECT_EQ(Bytes(keyIv.key.begin(), keyIv.key.end()), key) << pass;
        EXPECT_EQ(Bytes(keyIv.iv.begin(), keyIv.iv.end()), iv) << pass;
    }
}

// The shell returns a nonzero status when the tool can't be found, so the test is skipped there
// and not failed.
bool opensslCliPresent() { return std::system("openssl version > /dev/null 2>&1") == 0; }

TEST_F(EncryptionTest, InteroperatesWithTheOpensslCommandLine) {
    if (!opensslCliPresent()) GTEST_SKIP() << "openssl command line tool not installed";
    const auto keyIv = Encryption::DeriveKeyAndIv(PASS, salt());
    // Passing the raw key and IV keeps openssl from deriving its own and from writing a salt
    // header, so its output is bare cipher text like that of Encrypt.
    const std::string args =
        " -aes-256-cbc -K " + hex(keyIv.key.data(), keyIv.key.size()) + " -iv " + hex(keyIv.iv.data(), keyIv.iv.size());

    for (std::size_t size : {std::size_t{0}, std::size_t{16}, std::size_t{100003}}) {
        const Bytes plain = pattern(size, 11);
        const std::string plainFile = write("plain", plain);

        // Ours -> openssl.
        const std::string ours = enciphered("ours", plain);
        const std::string outFile = path("out");
        ASSERT_EQ(std::system(("openssl enc -d" + args + " -in " + ours + " -out " + outFile).c_str()), 0);
        EXPECT_EQ(*engine::Files::readAll(outFile), plain) << size;

        // openssl -> ours.
        const std::string theirs = path("theirs");
        ASSERT_EQ(std::system(("openssl enc" + args + " -in " + plainFile + " -out " + theirs).c_str()), 0);
        // With the same key, IV and padding, CBC has only one possible output, so the two files
        // must match byte for byte.
        EXPECT_EQ(*engine::Files::readAll(theirs), *engine::Files::readAll(ours)) << size;
        auto back = Encryption::Decrypt(theirs, PASS, salt());
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.bytes, plain) << size;
    }
}

} // namespace
