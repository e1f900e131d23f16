#include "engine/audio/AudioClip.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <mpg123.h>

#include "engine/Log.hpp"

namespace engine {
namespace {

// mpg123_init is needed once per process before any handle (a no-op from 1.27 on, but harmless).
void initMpg123() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// MP3 bytes handed to mpg123 through a replaced reader, so decoding from memory is seekable and
// reads the info frame exactly as it does from a file.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

mpg123_ssize_t memoryRead(void* handle, void* buf, size_t count) {
    auto* r = static_cast<MemoryReader*>(handle);
    const std::size_t n = std::min(count, r->size - r->pos);
    if (n > 0) std::memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t memorySeek(void* handle, off_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off_t>(r->pos);
    else if (whence == SEEK_END)
        base = static_cast<off_t>(r->size);
    const off_t target = base + offset;
    if (target < 0 || static_cast<std::size_t>(target) > r->size) return -1;
    r->pos = static_cast<std::size_t>(target);
    return target;
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

Handle newHandle(std::string& error) {
    initMpg123();
    int err = MPG123_OK;
    Handle h(mpg123_new(nullptr, &err));
    if (!h) {
        error = std::string("mpg123_new: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    // Our log reports failures; mpg123's own stderr chatter about resyncs would only add noise.
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    return h;
}

// Decodes an opened stream to 16-bit interleaved PCM in the stream's own rate and channel count.
std::shared_ptr<AudioClip> decodeOpened(mpg123_handle* h, const std::string& name, std::string& error) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK) {
        error = std::string("no MPEG audio frame found (") + mpg123_strerror(h) + ")";
        return nullptr;
    }
    // Lock the output format so mpg123 neither resamples nor changes it mid-stream.
    mpg123_format_none(h);
    if (mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        error = std::string("unsupported output format: ") + mpg123_strerror(h);
        return nullptr;
    }

    std::vector<std::int16_t> pcm;
    if (const off_t estimate = mpg123_length(h); estimate > 0)
        pcm.reserve(static_cast<std::size_t>(estimate) * static_cast<std::size_t>(channels));
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, buf.data(), buf.size(), &done);
        const std::size_t values = done / sizeof(std::int16_t);
        const std::size_t old = pcm.size();
        pcm.resize(old + values);
        if (values > 0) std::memcpy(pcm.data() + old, buf.data(), values * sizeof(std::int16_t));
        if (rc == MPG123_DONE) break;
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
        if (rc == MPG123_NEED_MORE) break; // a truncated last frame: keep what was decoded
        error = std::string("decoding failed: ") + mpg123_strerror(h);
        return nullptr;
    }
    if (pcm.empty()) {
        error = "no audio decoded";
        return nullptr;
    }
    pcm.resize(pcm.size() - pcm.size() % static_cast<std::size_t>(channels));
    return AudioClip::fromPcm(std::move(pcm), static_cast<int>(rate), channels, name);
}

} // namespace

std::shared_ptr<AudioClip> AudioClip::loadMp3File(const std::string& path) {
    std::string error;
    std::shared_ptr<AudioClip> clip;
    if (Handle h = newHandle(error)) {
        if (mpg123_open(h.get(), path.c_str()) != MPG123_OK)
            error = std::string("cannot open: ") + mpg123_strerror(h.get());
        else
            clip = decodeOpened(h.get(), path, error);
    }
    if (!clip) Log::error("cannot load audio " + path + ": " + error);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::loadMp3Memory(const std::uint8_t* data, std::size_t size,
                                                    const std::string& name) {
    std::string error;
    std::shared_ptr<AudioClip> clip;
    MemoryReader reader{data, data ? size : 0};
    if (Handle h = newHandle(error)) {
        if (mpg123_replace_reader_handle(h.get(), memoryRead, memorySeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(h.get(), &reader) != MPG123_OK)
            error = std::string("cannot open: ") + mpg123_strerror(h.get());
        else
            clip = decodeOpened(h.get(), name, error);
    }
    if (!clip) Log::error("cannot load audio " + name + ": " + error);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromPcm(std::vector<std::int16_t> interleaved, int sampleRate, int channels,
                                              const std::string& name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = name;
    clip->sampleRate_ = sampleRate;
    clip->channels_ = channels > 0 ? channels : 1;
    clip->samples_ = static_cast<std::int64_t>(interleaved.size() / static_cast<std::size_t>(clip->channels_));
    clip->pcm_ = std::move(interleaved);
    return clip;
}

void AudioClip::unloadAudioData() {
    pcm_.clear();
    pcm_.shrink_to_fit();
}

} // namespace engine
