#pragma once
// A sound: 16-bit interleaved PCM from an MP3 file, MP3 bytes in memory, or PCM already in memory.
//
// An MP3 clip knows its exact length as soon as it is loaded but decodes its samples only where
// they are needed: the headless device only counts sample frames, and the OpenAL device has a
// short clip decoded straight into its own buffer (readPcm) and streams a long one (ClipStream),
// so a song's PCM is never held whole.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Opens an MP3 with mpg123 and finds its exact length by walking its frames, without decoding
    // them (gapless: exact for files whose LAME info frame was written over the first frame).
    // nullptr, with one log line, when it holds no audio, lasts longer than the setting
    // audioMaxClipSeconds allows, or memory runs out.
    [[nodiscard]] static std::shared_ptr<AudioClip> loadMp3File(const std::string& path);
    // The same from MP3 bytes: the clip keeps them to decode from (the first form copies them).
    [[nodiscard]] static std::shared_ptr<AudioClip> loadMp3Memory(const std::uint8_t* data, std::size_t size,
                                                                  const std::string& name = "memory");
    [[nodiscard]] static std::shared_ptr<AudioClip> loadMp3Memory(std::vector<std::uint8_t> mp3,
                                                                  const std::string& name = "memory");
    // A clip from PCM already in memory (tests, generated sounds).
    [[nodiscard]] static std::shared_ptr<AudioClip> fromPcm(std::vector<std::int16_t> interleaved, int sampleRate,
                                                            int channels, const std::string& name = "pcm");

    // The longest clip a load accepts: the setting audioMaxClipSeconds, DEFAULT_MAX_SECONDS without it.
    static double maxSeconds();
    static constexpr double DEFAULT_MAX_SECONDS = 600.0;

    const std::string& name() const { return name_; }
    int frequency() const { return sampleRate_; } // samples per second per channel
    int channels() const { return channels_; }
    std::int64_t samples() const { return samples_; } // length in sample frames (per channel)
    float length() const { return sampleRate_ > 0 ? static_cast<float>(samples_) / sampleRate_ : 0.0f; } // s
    // Whether it has audio to give: PCM it holds or an MP3 to decode (false once unloaded).
    bool loaded() const;

    // The whole PCM (samples() x channels() values), decoded on first use and then held (tests,
    // tools). Empty when unloaded or when decoding fails (with one log line).
    const std::vector<std::int16_t>& pcm() const;
    // Writes the whole PCM into `out`, which holds samples() x channels() values, decoding it
    // afresh unless it is held, and without holding it. An unloaded clip writes silence; false,
    // with one log line, when decoding fails (the rest of `out` is then silent).
    bool readPcm(std::span<std::int16_t> out) const;
    // Frees the audio data; the clip keeps its length and rate but plays silence.
    void unloadAudioData();

private:
    friend class ClipStream; // reads the source below a piece at a time
    static std::shared_ptr<AudioClip> loadMp3(const std::string& name, const std::string& path,
                                              std::span<const std::uint8_t> mp3,
                                              std::shared_ptr<const std::vector<std::uint8_t>> kept);
    bool decodeInto(std::span<std::int16_t> out) const; // mutex_ held

    std::string name_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t samples_ = 0;
    // Where the samples come from when they are not held: an MP3 file, or MP3 bytes.
    std::string path_;
    std::shared_ptr<const std::vector<std::uint8_t>> mp3_;
    mutable std::mutex mutex_; // guards the fields below and the source above
    mutable std::vector<std::int16_t> pcm_;
    mutable bool held_ = false; // pcm_ is the whole clip
};

} // namespace engine
