#include "engine/audio/Mp3Decoder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <mpg123.h>

namespace engine {
namespace {

// mpg123_init is needed once per process before any handle (a no-op from 1.27 on, but harmless).
void initMpg123() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

// MP3 bytes handed to mpg123 through a replaced reader, so decoding from memory is seekable and
// reads the info frame exactly as it does from a file.
struct Mp3Decoder::Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    static mpg123_ssize_t read(void* handle, void* buf, size_t count) {
        auto* r = static_cast<Reader*>(handle);
        const std::size_t n = std::min(count, r->size - r->pos);
        if (n > 0) std::memcpy(buf, r->data + r->pos, n);
        r->pos += n;
        return static_cast<mpg123_ssize_t>(n);
    }

    static off_t seek(void* handle, off_t offset, int whence) {
        auto* r = static_cast<Reader*>(handle);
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
};

Mp3Decoder::~Mp3Decoder() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::uint8_t* data, std::size_t size, std::string& error) {
    std::unique_ptr<Mp3Decoder> d = create(error);
    if (!d) return nullptr;
    d->reader_ = std::make_unique<Reader>(Reader{data, data ? size : 0});
    if (mpg123_replace_reader_handle(d->handle_, Reader::read, Reader::seek, nullptr) != MPG123_OK ||
        mpg123_open_handle(d->handle_, d->reader_.get()) != MPG123_OK) {
        error = std::string("cannot open: ") + mpg123_strerror(d->handle_);
        return nullptr;
    }
    return d->readFormat(error) ? std::move(d) : nullptr;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::openFile(const std::string& path, std::string& error) {
    std::unique_ptr<Mp3Decoder> d = create(error);
    if (!d) return nullptr;
    if (mpg123_open(d->handle_, path.c_str()) != MPG123_OK) {
        error = std::string("cannot open: ") + mpg123_strerror(d->handle_);
        return nullptr;
    }
    return d->readFormat(error) ? std::move(d) : nullptr;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::create(std::string& error) {
    initMpg123();
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        error = std::string("mpg123_new: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    // Our log reports failures; mpg123's own stderr chatter about resyncs would only add noise.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    std::unique_ptr<Mp3Decoder> d(new Mp3Decoder());
    d->handle_ = h;
    return d;
}

bool Mp3Decoder::readFormat(std::string& error) {
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) {
        error = std::string("no MPEG audio frame found (") + mpg123_strerror(handle_) + ")";
        return false;
    }
    // Lock the output format so mpg123 neither resamples nor changes it mid-stream.
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        error = std::string("unsupported output format: ") + mpg123_strerror(handle_);
        return false;
    }
    sampleRate_ = static_cast<int>(rate);
    channels_ = channels;
    const off_t claimed = mpg123_length(handle_);
    claimedLength_ = claimed >= 0 ? static_cast<std::int64_t>(claimed) : -1;
    return true;
}

std::int64_t Mp3Decoder::scanLength(std::string& error) {
    // The scan counts the frames that are there; where the header claims more than that, mpg123
    // drops the header's gapless trim, and decoding does the same, so the two still agree.
    if (mpg123_scan(handle_) != MPG123_OK) {
        error = std::string("cannot scan its frames: ") + mpg123_strerror(handle_);
        return -1;
    }
    const off_t frames = mpg123_length(handle_);
    if (frames < 0) {
        error = std::string("no length after the scan: ") + mpg123_strerror(handle_);
        return -1;
    }
    return static_cast<std::int64_t>(frames);
}

bool Mp3Decoder::seek(std::int64_t sampleFrame, std::string& error) {
    if (mpg123_seek(handle_, static_cast<off_t>(sampleFrame), SEEK_SET) < 0) {
        error = std::string("cannot seek: ") + mpg123_strerror(handle_);
        return false;
    }
    ended_ = false;
    return true;
}

std::size_t Mp3Decoder::read(std::span<std::int16_t> out, std::string& error) {
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    const std::size_t capacity = out.size_bytes();
    std::size_t filled = 0;
    while (!ended_ && filled < capacity) {
        size_t done = 0;
        const int rc = mpg123_read(handle_, bytes + filled, capacity - filled, &done);
        filled += done;
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
        // A truncated last frame (NEED_MORE) ends the stream with what was decoded.
        if (rc == MPG123_DONE || rc == MPG123_NEED_MORE) {
            ended_ = true;
            break;
        }
        error = std::string("decoding failed: ") + mpg123_strerror(handle_);
        ended_ = true;
    }
    return filled / sizeof(std::int16_t);
}

} // namespace engine
