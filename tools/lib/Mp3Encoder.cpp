/*
 * Turns 16-bit PCM into a complete constant bit rate MP3 with LAME. One internal routine checks
 * the input, sets up the encoder, feeds it in chunks, flushes it and fills in the info frame, all
 * in memory. The two public functions wrap it: one writes the bytes to a file, the other returns
 * them and drops the error text.
 */
#include "lib/Mp3Encoder.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <lame/lame.h>

namespace tools {
namespace {

// Lets the unique_ptr close the encoder on every return path of encodeInto().
struct LameDeleter {
    void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

bool encodeInto(const std::vector<std::int16_t>& pcm, int sampleRate, int channels, int bitrateKbps,
                std::vector<std::uint8_t>& out, std::string& error) {
    if (channels != 1 && channels != 2) {
        error = "channels must be 1 or 2";
        return false;
    }
    if (sampleRate <= 0 || bitrateKbps <= 0) {
        error = "sample rate and bit rate must be positive";
        return false;
    }
    // A leftover sample would mean an incomplete stereo pair, and the division into frames below
    // would silently drop it.
    if (pcm.size() % static_cast<std::size_t>(channels) != 0) {
        error = "sample count is not a multiple of the channel count";
        return false;
    }
    std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
    if (!gf) {
        error = "lame_init failed";
        return false;
    }
    lame_set_num_channels(gf.get(), channels);
    lame_set_in_samplerate(gf.get(), sampleRate);
    // Set to the input rate because LAME may otherwise choose another one and resample, which
    // would shift sample positions.
    lame_set_out_samplerate(gf.get(), sampleRate);
    lame_set_mode(gf.get(), channels == 2 ? JOINT_STEREO : MONO);
    lame_set_VBR(gf.get(), vbr_off);
    lame_set_brate(gf.get(), bitrateKbps);
    lame_set_quality(gf.get(), 5);
    // The info frame carries encoder delay and padding; without it gapless decoding is off by ~1100 samples.
    lame_set_bWriteVbrTag(gf.get(), 1);
    // Keeps LAME from putting an ID3 tag ahead of the audio, since the info frame is later copied
    // to byte 0.
    lame_set_write_id3tag_automatic(gf.get(), 0);
    // Has to follow all the settings above and precede the first encode call.
    if (lame_init_params(gf.get()) < 0) {
        error = "lame_init_params rejected the parameters";
        return false;
    }

    const int frames = static_cast<int>(pcm.size() / static_cast<std::size_t>(channels));
    constexpr int CHUNK = 8192; // frames per lame call
    // LAME's worst case is 1.25 bytes per sample frame plus 7200, here 10240 + 7200 = 17440 bytes.
    std::vector<unsigned char> buf(static_cast<std::size_t>(1.25 * CHUNK + 7200));
    out.clear();
    // One kbit/s is 125 bytes per second, so 30 s at 192 kbit/s reserves 720000 + 8192 bytes.
    // Partial seconds are dropped; this is only a hint, and the vector grows if needed.
    out.reserve(static_cast<std::size_t>(frames) / static_cast<std::size_t>(sampleRate) * bitrateKbps * 125 + 8192);
    std::vector<short> left, right;
    for (int pos = 0; pos < frames; pos += CHUNK) {
        // The last chunk may be shorter: 20000 frames go in as 8192, 8192 and 3616.
        const int n = std::min(CHUNK, frames - pos);
        int written = 0;
        if (channels == 2) {
            // Each frame holds two samples, hence 2 * pos, while `n` still counts frames.
            written = lame_encode_buffer_interleaved(gf.get(), const_cast<short*>(pcm.data() + 2 * pos), n, buf.data(),
                                                     static_cast<int>(buf.size()));
        } else {
            written = lame_encode_buffer(gf.get(), pcm.data() + pos, pcm.data() + pos, n, buf.data(),
                                         static_cast<int>(buf.size()));
        }
        // Only negative values are errors. Zero is normal, because LAME holds samples back until
        // it can emit a frame.
        if (written < 0) {
            error = "lame_encode_buffer failed (" + std::to_string(written) + ")";
            return false;
        }
        out.insert(out.end(), buf.begin(), buf.begin() + written);
    }
    // Pushes out the samples LAME still holds; without it the end of the audio would be missing.
    const int tail = lame_encode_flush(gf.get(), buf.data(), static_cast<int>(buf.size()));
    if (tail < 0) {
        error = "lame_encode_flush failed";
        return false;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + tail);

    // The first frame written so far is a placeholder of the same size as the info frame.
    std::vector<unsigned char> tag(4096);
    // Asked for after the flush, since the frame describes the whole stream, including its final
    // padding.
    const std::size_t tagSize = lame_get_lametag_frame(gf.get(), tag.data(), tag.size());
    if (tagSize == 0 || tagSize > out.size()) {
        error = "no LAME info frame";
        return false;
    }
    std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tagSize), out.begin());
    return true;
}

} // namespace

// Encoding finishes before the file is opened, so rejected input leaves an existing file
// untouched.
bool encodeMp3(const std::vector<std::int16_t>& interleaved, int sampleRate, int channels, int bitrateKbps,
               const std::string& outPath, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!encodeInto(interleaved, sampleRate, channels, bitrateKbps, bytes, why)) {
        if (error) *error = why;
        return false;
    }
    std::FILE* f = std::fopen(outPath.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot open " + outPath + " for writing";
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The stream is closed even after a short write, and its result counts because buffered data
    // may fail only then.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        if (error) *error = "cannot write " + outPath;
        return false;
    }
    return true;
}

// An empty result is unambiguous: success requires a nonempty info frame inside the output.
std::vector<std::uint8_t> encodeMp3ToMemory(const std::vector<std::int16_t>& interleaved, int sampleRate, int channels,
                                            int bitrateKbps) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!encodeInto(interleaved, sampleRate, channels, bitrateKbps, bytes, why)) return {};
    return bytes;
}

} // namespace tools
