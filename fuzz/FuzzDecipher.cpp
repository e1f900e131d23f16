// Deciphering any bytes: a wrong length or padding must come back as an error, never a crash. The
// key is derived once (its derivation is the slow part and takes no input).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quiet.hpp"
#include "content/Encryption.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    static const Encryption::KeyAndIv keyIv =
        Encryption::DeriveKeyAndIv("fuzz pass phrase", *Encryption::SaltFromHex("0102030405060708090a0b0c0d"));
    static Encryption::Transform decryptor = Encryption::Transform::decryptor(keyIv);
    (void)Encryption::PerformCryptography(decryptor, engine::Bytes(data, data + size));
    return 0;
}
