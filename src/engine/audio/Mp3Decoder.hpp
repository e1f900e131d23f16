#pragma once
// Reads an MP3, from bytes in memory or from its file, with mpg123: their format, their exact length and their PCM
// (16-bit interleaved, in the stream's own rate and channel count), piece by piece.
//
// The length comes from walking every frame header without decoding, so it is what a full decode
// gives whatever the file's header claims (gapless: exact to the sample for files whose LAME info
// frame was written over the first frame).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct mpg123_handle_struct;

namespace engine {

class Mp3Decoder {
public:
    // nullptr, with the reason in `error`, when the bytes hold no MPEG audio frame. The bytes must
    // outlive the decoder.
    [[nodiscard]] static std::unique_ptr<Mp3Decoder> open(const std::uint8_t* data, std::size_t size,
                                                          std::string& error);
    // The same from a file, read a frame at a time as it decodes, so nothing holds it whole.
    [[nodiscard]] static std::unique_ptr<Mp3Decoder> openFile(const std::string& path, std::string& error);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    int sampleRate() const { return sampleRate_; } // sample frames per second
    int channels() const { return channels_; }

    // The length the stream's header gives before any scan (the info frame's count, or an
    // estimate from the file size), in sample frames; -1 when it gives none.
    std::int64_t claimedLength() const { return claimedLength_; }
    // Walks every frame and gives the exact length in sample frames; -1, with the reason in
    // `error`, when the walk fails. Decoding still starts at the beginning afterwards.
    std::int64_t scanLength(std::string& error);

    // Puts decoding at a sample frame, exactly: the next read starts with that frame's samples.
    // Needs the exact length first (scanLength). False, with the reason in `error`, when it fails.
    bool seek(std::int64_t sampleFrame, std::string& error);

    // Decodes into `out` until it is full or the stream ends, and gives the number of values
    // written. A decoding error stops it early with the reason in `error`.
    std::size_t read(std::span<std::int16_t> out, std::string& error);

private:
    struct Reader; // the bytes, read through mpg123's replaced reader
    Mp3Decoder() = default;
    static std::unique_ptr<Mp3Decoder> create(std::string& error);
    bool readFormat(std::string& error); // after opening

    mpg123_handle_struct* handle_ = nullptr;
    std::unique_ptr<Reader> reader_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t claimedLength_ = -1; // sample frames
    bool ended_ = false;
};

} // namespace engine
