/*
 * Serves a clip's samples by two routes: a copy of its PCM under the clip's mutex, or a decoder
 * that read() opens once the PCM gives nothing. position_ marks the next frame to hand out and
 * decoderAt_ the frame the decoder stands at; seek() moves only the first, and read() brings the
 * decoder into line when the two differ. A failure sets failed_, which shuts the decoder route for
 * good while position_ goes on advancing over silence.
 */
#include "engine/audio/ClipStream.hpp"

#include <algorithm>

#include "engine/Log.hpp"
#include "engine/audio/Mp3Decoder.hpp"

namespace engine {

ClipStream::ClipStream(std::shared_ptr<const AudioClip> clip) : clip_(std::move(clip)) {}

ClipStream::~ClipStream() = default;

void ClipStream::seek(std::int64_t sampleFrame) {
    position_ = std::clamp<std::int64_t>(sampleFrame, 0, clip_->samples());
}

void ClipStream::openDecoder() {
    // The decoder goes before the bytes it reads, since it does not own them.
    decoder_.reset();
    mp3_.reset();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(clip_->mutex_);
        if (clip_->held_) return; // read from the PCM the clip holds
        path = clip_->path_;
        // Sharing ownership keeps the bytes alive after the lock is released, so opening and
        // scanning need not hold it.
        mp3_ = clip_->mp3_;
    }
    std::string error;
    if (mp3_)
        decoder_ = Mp3Decoder::open(mp3_->data(), mp3_->size(), error);
    else if (!path.empty())
        decoder_ = Mp3Decoder::openFile(path, error);
    else {
        failed_ = true; // unloaded: silence
        return;
    }
    if (decoder_ && (decoder_->sampleRate() != clip_->frequency() || decoder_->channels() != clip_->channels())) {
        error = "its format changed since it was loaded";
        decoder_.reset();
    }
    // Scanned first, as at load, so the gapless trim and the length agree with the clip's.
    if (decoder_ && decoder_->scanLength(error) < 0) decoder_.reset();
    if (!decoder_) {
        failed_ = true;
        Log::error("cannot decode audio " + clip_->name() + ": " + error);
        return;
    }
    decoderAt_ = 0;
}

std::size_t ClipStream::read(std::span<std::int16_t> out) {
    const auto channels = static_cast<std::size_t>(clip_->channels());
    const auto frames =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(out.size() / channels), remaining()));
    std::span<std::int16_t> piece = out.first(frames * channels);
    std::size_t written = 0; // values
    {
        // This scope must close before openDecoder() is called, which locks the same non-recursive
        // mutex.
        std::unique_lock<std::mutex> lock(clip_->mutex_);
        if (clip_->held_) {
            const std::size_t from = static_cast<std::size_t>(position_) * channels;
            if (from < clip_->pcm_.size()) {
                written = std::min(piece.size(), clip_->pcm_.size() - from);
                std::copy_n(clip_->pcm_.begin() + static_cast<std::ptrdiff_t>(from), written, piece.begin());
            }
        }
    }
    if (written == 0 && !failed_) {
        if (decoderAt_ < 0) openDecoder();
        // They differ after a seek, after pieces copied from PCM, or when decoding fell short.
        if (decoder_ && decoderAt_ != position_) {
            std::string error;
            if (decoder_->seek(position_, error)) {
                decoderAt_ = position_;
            } else {
                Log::error("cannot decode audio " + clip_->name() + ": " + error);
                failed_ = true;
                decoder_.reset();
            }
        }
        if (decoder_) {
            std::string error;
            written = decoder_->read(piece, error);
            decoderAt_ += static_cast<std::int64_t>(written / channels);
            if (!error.empty()) {
                Log::error("cannot decode audio " + clip_->name() + ": " + error);
                failed_ = true;
                decoder_.reset();
            }
        }
    }
    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(written), piece.end(), std::int16_t{0});
    // Advances by the frames handed out, not by those decoded: 300 decoded of 512 leaves 212
    // silent and position_ 512 further on.
    position_ += static_cast<std::int64_t>(frames);
    return frames;
}

} // namespace engine
