#pragma once
// Real files for the download and bundle tests: a trailer that decodes and a bundle that deciphers
// and opens, each of an exact length so a test can still count bytes and progress; and surgery on
// a zip that libzip wrote, for the ways a downloaded bundle can lie (sizes it declares, bytes whose
// CRC no longer matches).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "content/Encryption.hpp"
#include "engine/Files.hpp"
#include "engine/Settings.hpp"
#include "timeline/TimelineFixture.hpp" // toneMp3, makeZip

namespace bundletest {

using engine::Bytes;

inline std::uint32_t get16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }
inline void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

// Where an entry's records sit in a zip without an archive comment (as libzip writes them).
struct ZipEntry {
    std::size_t central = 0; // offset of its central directory record
    std::size_t local = 0;   // offset of its local header
    std::size_t data = 0;    // offset of its (compressed) data
    std::uint32_t compressedSize = 0;
};

inline std::size_t endRecord(const Bytes& zip) { return zip.size() - 22; }

inline ZipEntry findEntry(const Bytes& zip, const std::string& name) {
    const std::size_t end = endRecord(zip);
    EXPECT_EQ(get32(zip, end), 0x06054b50u) << "no end of central directory";
    std::size_t at = get32(zip, end + 16);
    for (std::uint32_t i = 0; i < get16(zip, end + 10); ++i) {
        const std::uint32_t nameLength = get16(zip, at + 28);
        if (std::string(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                        zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength)) == name) {
            ZipEntry e;
            e.central = at;
            e.local = get32(zip, at + 42);
            e.data = e.local + 30 + get16(zip, e.local + 26) + get16(zip, e.local + 28);
            e.compressedSize = get32(zip, at + 20);
            return e;
        }
        at += 46 + nameLength + get16(zip, at + 30) + get16(zip, at + 32);
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
}

// The same archive with `entry` declaring `size` uncompressed bytes, in both of its headers; a
// size of 4 GiB or more goes into a zip64 extra field, as a writer of such an entry would put it.
inline Bytes declareSize(Bytes zip, const std::string& entry, std::uint64_t size) {
    const ZipEntry e = findEntry(zip, entry);
    if (size < 0xffffffffu) {
        put32(zip, e.local + 22, static_cast<std::uint32_t>(size));
        put32(zip, e.central + 24, static_cast<std::uint32_t>(size));
        return zip;
    }
    Bytes extra = {0x01, 0x00, 0x08, 0x00};
    for (int i = 0; i < 8; ++i) extra.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    const auto grow = static_cast<std::uint32_t>(extra.size());
    const auto insertAt = [&](std::size_t at) {
        zip.insert(zip.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    };
    // The central record first: it lies after every local header, so the insert there moves it whole.
    const std::size_t centralExtra = get16(zip, e.central + 30);
    insertAt(e.central + 46 + get16(zip, e.central + 28) + centralExtra);
    put16(zip, e.central + 30, static_cast<std::uint32_t>(centralExtra + grow));
    put32(zip, e.central + 24, 0xffffffffu);
    const std::size_t localExtra = get16(zip, e.local + 28);
    insertAt(e.local + 30 + get16(zip, e.local + 26) + localExtra);
    put16(zip, e.local + 28, static_cast<std::uint32_t>(localExtra + grow));
    put32(zip, e.local + 22, 0xffffffffu);

    const std::size_t end = endRecord(zip);
    const std::uint32_t centralStart = get32(zip, end + 16) + grow;
    put32(zip, end + 16, centralStart);
    put32(zip, end + 12, get32(zip, end + 12) + grow);
    std::size_t at = centralStart;
    for (std::uint32_t i = 0; i < get16(zip, end + 10); ++i) {
        if (get32(zip, at + 42) > e.local) put32(zip, at + 42, get32(zip, at + 42) + grow);
        at += 46 + get16(zip, at + 28) + get16(zip, at + 30) + get16(zip, at + 32);
    }
    return zip;
}

// The same archive with one byte in the middle of `entry`'s data changed: a stored entry still
// reads to its end, with a CRC that no longer matches.
inline Bytes damageData(Bytes zip, const std::string& entry) {
    const ZipEntry e = findEntry(zip, entry);
    zip[e.data + e.compressedSize / 2] ^= 0x5a;
    return zip;
}

inline Bytes encipher(Bytes plain) {
    auto sealed = Encryption::Encrypt(std::move(plain), engine::Settings::instance().getString("bundlePassPhrase"));
    EXPECT_TRUE(sealed.ok()) << sealed.error;
    return sealed.bytes;
}

inline Bytes decipher(const std::string& path) {
    auto plain = Encryption::Decrypt(path);
    EXPECT_TRUE(plain.ok()) << plain.error;
    return plain.bytes;
}

// Bytes that repeat no pattern a compressor could use.
inline Bytes patterned(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + 7) & 0xff);
    return b;
}

// An MP3 of exactly `size` bytes: a short tone behind an ID3v2 tag padded to the length (decoders
// skip the tag by its size).
inline std::string trailerOfSize(std::size_t size) {
    const Bytes tone = timeline_test::toneMp3(0.5f, 44100);
    constexpr std::size_t HEADER = 10;
    EXPECT_GE(size, tone.size() + HEADER);
    const std::size_t tag = size - tone.size() - HEADER; // the tag's size excludes its header
    std::string out = "ID3";
    out += {'\x03', '\x00', '\x00'};
    for (int shift : {21, 14, 7, 0}) out += static_cast<char>((tag >> shift) & 0x7f);
    out.append(tag, '\0');
    out.append(tone.begin(), tone.end());
    return out;
}

// A song bundle enciphered with the game's key and exactly `size` bytes long (a multiple of 16):
// one stored entry sized so that the padded archive comes out at that length.
inline std::string bundleOfSize(std::size_t size) {
    const std::string name = "filler.mp3"; // stored, not deflated: its length is what it adds
    const std::size_t overhead = timeline_test::makeZip({{name, {}}}).size();
    EXPECT_EQ(size % 16, 0u);
    EXPECT_GT(size, overhead + 1);
    const Bytes sealed = encipher(timeline_test::makeZip({{name, patterned(size - 1 - overhead)}}));
    EXPECT_EQ(sealed.size(), size);
    return std::string(sealed.begin(), sealed.end());
}

} // namespace bundletest
