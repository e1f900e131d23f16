#pragma once
// A chart: the audio it belongs to, the sample rate its positions count in, and named tracks.
// The music player playing it copies the audio position into `latestProcessedSample` every frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/timeline/Track.hpp"

namespace engine {

class Chart {
public:
    // Resolves the chart's "audio" name (relative to wherever the chart came from) to a clip.
    using AudioLoader = std::function<std::shared_ptr<AudioClip>(const std::string& audioName)>;

    Chart(std::string name, int sampleRate, std::shared_ptr<AudioClip> clip, std::vector<Track> tracks);

    // Reads the chart file format (docs/chart-format.md). nullptr, with the reason in *error (one
    // line, naming the track and event at fault), when the text is malformed, longer than the
    // chartMaxBytes setting or nested too deeply, when the audio cannot be loaded, or when an event
    // ends after the audio does: such a chart would wait for notes that never come.
    [[nodiscard]] static std::shared_ptr<Chart> parse(const std::string& jsonText, const AudioLoader& loadAudio,
                                                      const std::string& name = "chart", std::string* error = nullptr);
    // Reads the chart file at `path` (no more than chartMaxBytes of it) and the audio it names,
    // relative to the chart's folder; as parse otherwise.
    [[nodiscard]] static std::shared_ptr<Chart> loadFile(const std::string& path, const std::string& name,
                                                         std::string* error = nullptr);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; } // samples per second
    const std::shared_ptr<AudioClip>& audioClip() const { return clip_; }
    const std::string& audioName() const { return audioName_; }
    void setAudioName(std::string n) { audioName_ = std::move(n); }

    const std::vector<Track>& tracks() const { return tracks_; }
    // nullptr when the chart has no track of that id.
    const Track* track(const std::string& id) const;

    // The furthest audio position handed over by the music player, in samples.
    std::int64_t latestProcessedSample() const { return latestProcessedSample_; }
    void setLatestProcessedSample(std::int64_t s) { latestProcessedSample_ = s; }
    // Back to the state of a chart that has not been played: processed position 0.
    void resetTiming() { latestProcessedSample_ = 0; }

private:
    std::string name_;
    std::string audioName_;
    int sampleRate_ = 0;
    std::shared_ptr<AudioClip> clip_;
    std::vector<Track> tracks_;
    std::int64_t latestProcessedSample_ = 0;
};

} // namespace engine
