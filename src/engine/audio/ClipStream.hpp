#pragma once
// Reads a clip's samples in order from any sample frame, a piece at a time, so a long clip plays
// without its PCM being held anywhere: decoded from the MP3 it was loaded from as it goes, or
// copied from the PCM the clip holds. It gives exactly the clip's length: silence where the
// decoding falls short or the clip was unloaded.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.hpp"

namespace engine {

class Mp3Decoder;

class ClipStream {
public:
    explicit ClipStream(std::shared_ptr<const AudioClip> clip);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    const AudioClip& clip() const { return *clip_; }
    // Puts the next read at `sampleFrame` (clamped to the clip), exactly.
    void seek(std::int64_t sampleFrame);
    std::int64_t position() const { return position_; }                     // sample frames: where the next read starts
    std::int64_t remaining() const { return clip_->samples() - position_; } // sample frames

    // Fills `out` with whole sample frames from the position on and gives how many it wrote;
    // fewer than fit only at the clip's end. A decoding failure logs once and gives silence.
    std::size_t read(std::span<std::int16_t> out);

private:
    void openDecoder(); // the clip's source, from its start; none (silence) when it cannot open

    std::shared_ptr<const AudioClip> clip_;
    std::shared_ptr<const std::vector<std::uint8_t>> mp3_; // the bytes decoded from, when in memory
    std::unique_ptr<Mp3Decoder> decoder_;
    bool failed_ = false;         // the decoder gave up: silence from here on
    std::int64_t position_ = 0;   // sample frames
    std::int64_t decoderAt_ = -1; // sample frame the decoder reads next; -1: not open
};

} // namespace engine
