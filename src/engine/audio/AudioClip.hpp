#pragma once
// Decoded PCM audio (16-bit interleaved), from an MP3 file or MP3 bytes in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Decodes a whole MP3 with mpg123 (gapless: exact length for files whose LAME info frame was
    // written over the first frame). nullptr, with one log line, when it cannot be decoded.
    [[nodiscard]] static std::shared_ptr<AudioClip> loadMp3File(const std::string& path);
    [[nodiscard]] static std::shared_ptr<AudioClip> loadMp3Memory(const std::uint8_t* data, std::size_t size,
                                                                  const std::string& name = "memory");
    // A clip from PCM already in memory (tests, generated sounds).
    [[nodiscard]] static std::shared_ptr<AudioClip> fromPcm(std::vector<std::int16_t> interleaved, int sampleRate,
                                                            int channels, const std::string& name = "pcm");

    const std::string& name() const { return name_; }
    int frequency() const { return sampleRate_; } // samples per second per channel
    int channels() const { return channels_; }
    std::int64_t samples() const { return samples_; } // length in sample frames (per channel)
    float length() const { return sampleRate_ > 0 ? static_cast<float>(samples_) / sampleRate_ : 0.0f; } // s
    bool loaded() const { return !pcm_.empty() || samples_ == 0; }
    const std::vector<std::int16_t>& pcm() const { return pcm_; }
    // Frees the audio data; the clip keeps its length and rate but plays silence.
    void unloadAudioData();

private:
    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t samples_ = 0;
    std::vector<std::int16_t> pcm_;
};

} // namespace engine
