#include "engine/audio/AudioClip.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>

#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/Mp3Decoder.hpp"

namespace engine {
namespace {

// The samples of one MPEG frame: a header's length that is off by less is only rounding.
constexpr std::int64_t FRAME_SAMPLES = 1152;

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", s);
    return text;
}

} // namespace

double AudioClip::maxSeconds() {
    const float s = Settings::instance().getFloat("audioMaxClipSeconds", static_cast<float>(DEFAULT_MAX_SECONDS));
    return s > 0 ? s : DEFAULT_MAX_SECONDS;
}

std::shared_ptr<AudioClip> AudioClip::loadMp3File(const std::string& path) {
    // Mapped whole for the length scan: mpg123 reads a file one frame at a time, a system call for
    // every 26 ms of audio, and a copy in memory cost more than the scan (zeroed, read, freed).
    const std::optional<MappedFile> mp3 = MappedFile::open(path);
    if (!mp3) {
        Log::error("cannot load audio " + path + ": cannot open it");
        return nullptr;
    }
    return loadMp3(path, path, mp3->bytes(), nullptr);
}

std::shared_ptr<AudioClip> AudioClip::loadMp3Memory(const std::uint8_t* data, std::size_t size,
                                                    const std::string& name) {
    try {
        return loadMp3Memory(data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{}, name);
    } catch (const std::bad_alloc&) {
        Log::error("cannot load audio " + name + ": out of memory");
        return nullptr;
    }
}

std::shared_ptr<AudioClip> AudioClip::loadMp3Memory(std::vector<std::uint8_t> mp3, const std::string& name) {
    auto kept = std::make_shared<const Bytes>(std::move(mp3));
    return loadMp3(name, {}, *kept, kept);
}

// Every failure of a load, allocation included, ends here in one log line. A clip of a file keeps
// the path and reads the file again when it is decoded; one of bytes keeps the bytes (`kept`, which
// `mp3` shows).
std::shared_ptr<AudioClip> AudioClip::loadMp3(const std::string& name, const std::string& path,
                                              std::span<const std::uint8_t> mp3, std::shared_ptr<const Bytes> kept) {
    std::string error;
    try {
        std::unique_ptr<Mp3Decoder> d = Mp3Decoder::open(mp3.data(), mp3.size(), error);
        const std::int64_t frames = d ? d->scanLength(error) : -1;
        const double limit = frames > 0 ? maxSeconds() : 0.0;
        if (frames == 0) {
            error = "no audio decoded";
        } else if (frames > 0 && static_cast<double>(frames) > limit * d->sampleRate()) {
            error = "it lasts " + seconds(static_cast<double>(frames) / d->sampleRate()) + " s, longer than the " +
                    seconds(limit) + " s a clip may last (setting audioMaxClipSeconds)";
        } else if (frames > 0) {
            if (const std::int64_t claimed = d->claimedLength();
                claimed >= 0 && std::llabs(claimed - frames) > FRAME_SAMPLES)
                Log::warn("audio " + name + ": its header claims " + std::to_string(claimed) +
                          " sample frames but its frames hold " + std::to_string(frames) + "; the frames are trusted");
            auto clip = std::make_shared<AudioClip>();
            clip->name_ = name;
            clip->sampleRate_ = d->sampleRate();
            clip->channels_ = d->channels();
            clip->samples_ = frames;
            clip->path_ = path;
            if (path.empty()) clip->mp3_ = std::move(kept);
            return clip;
        }
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    Log::error("cannot load audio " + name + ": " + error);
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::fromPcm(std::vector<std::int16_t> interleaved, int sampleRate, int channels,
                                              const std::string& name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = name;
    clip->sampleRate_ = sampleRate;
    clip->channels_ = channels > 0 ? channels : 1;
    clip->samples_ = static_cast<std::int64_t>(interleaved.size() / static_cast<std::size_t>(clip->channels_));
    clip->pcm_ = std::move(interleaved);
    clip->held_ = true;
    return clip;
}

bool AudioClip::loaded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ || !path_.empty() || mp3_ || samples_ == 0;
}

const std::vector<std::int16_t>& AudioClip::pcm() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ || (path_.empty() && !mp3_)) return pcm_;
    try {
        // The length came from the frames that are there and is capped at load, so it bounds
        // this allocation whatever the file's header says.
        std::vector<std::int16_t> all(static_cast<std::size_t>(samples_) * static_cast<std::size_t>(channels_));
        if (decodeInto(all)) {
            pcm_ = std::move(all);
            held_ = true;
        }
    } catch (const std::bad_alloc&) {
        Log::error("cannot decode audio " + name_ + ": out of memory");
    }
    return pcm_;
}

bool AudioClip::readPcm(std::span<std::int16_t> out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodeInto(out);
}

bool AudioClip::decodeInto(std::span<std::int16_t> out) const {
    std::size_t written = 0;
    std::string error;
    if (held_) {
        written = std::min(out.size(), pcm_.size());
        std::copy_n(pcm_.begin(), written, out.begin());
    } else if (!path_.empty() || mp3_) {
        std::shared_ptr<const Bytes> mp3 = mp3_;
        if (!mp3)
            if (std::optional<Bytes> read = Files::readAll(path_))
                mp3 = std::make_shared<const Bytes>(std::move(*read));
        std::unique_ptr<Mp3Decoder> d = mp3 ? Mp3Decoder::open(mp3->data(), mp3->size(), error) : nullptr;
        if (!mp3)
            error = "cannot open it";
        else if (d && (d->sampleRate() != sampleRate_ || d->channels() != channels_))
            error = "its format changed since it was loaded";
        // Scanned first, as at load: where the header's length is wrong, the scan is what makes
        // mpg123 drop the header's gapless trim, and the samples then line up with samples_.
        else if (d && d->scanLength(error) >= 0)
            written = d->read(out, error);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(written), out.end(), std::int16_t{0});
    if (error.empty()) return true;
    Log::error("cannot decode audio " + name_ + ": " + error);
    return false;
}

void AudioClip::unloadAudioData() {
    std::lock_guard<std::mutex> lock(mutex_);
    pcm_.clear();
    pcm_.shrink_to_fit();
    held_ = false;
    path_.clear();
    mp3_.reset();
}

} // namespace engine
