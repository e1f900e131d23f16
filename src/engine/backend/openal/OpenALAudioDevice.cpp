#include "engine/backend/openal/OpenALAudioDevice.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/Log.hpp"
#include "engine/Settings.hpp"
#include "engine/audio/ClipStream.hpp"
#include "engine/platform/Posix.hpp"

namespace engine {
namespace {

// The OpenAL settings file written for this process, removed once the device has read it.
std::string& generatedConfig() {
    static std::string path;
    return path;
}

// The null output mixes whenever its timer thread wakes, up to half a mixer period late, so the
// smaller the period the closer its position steps lie to a straight line. OpenAL Soft takes the
// period only from a settings file, so one is written for this process unless the user has one.
void configureNullOutput() {
    if (std::getenv("ALSOFT_CONF")) return;
    const int frames = Settings::instance().getInt("audioNullOutputPeriodFrames", 64);
    if (frames <= 0) return;
    const std::string path =
        posix::createTempFile("tamberlit-openal-", "[general]\nperiod_size = " + std::to_string(frames) + "\n");
    if (path.empty()) return;
    posix::setEnv("ALSOFT_CONF", path);
    generatedConfig() = path;
    Log::debug("OpenAL null output: mixer period of " + std::to_string(frames) + " frames");
}

// OpenAL Soft reads its settings at the first device opened; the file is not needed after that.
// The variable stays, naming nothing: other threads run by then, and changing the environment
// under them is not safe.
void forgetGeneratedConfig() {
    std::string& path = generatedConfig();
    if (path.empty()) return;
    std::remove(path.c_str());
    path.clear();
}

// OpenAL Soft picks its driver once, at the first alc call, and never tries another when that
// driver's device fails to open (ALSA on a machine without a sound card). So the default device is
// tried in a child process first, and the null driver chosen for this process when it fails.
void chooseDriverOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (const char* drivers = std::getenv("ALSOFT_DRIVERS")) { // the user's choice stands
            if (std::string(drivers) == "null") configureNullOutput();
            return;
        }
        // The child's complaints (ALSA is loud about missing cards) are discarded.
        constexpr int PROBE_TIMEOUT_MS = 3000;
        const bool defaultWorks = posix::probeInChild(
            [] {
                ALCdevice* d = alcOpenDevice(nullptr);
                const bool opened = d != nullptr;
                if (d) alcCloseDevice(d);
                return opened;
            },
            PROBE_TIMEOUT_MS);
        if (!defaultWorks) {
            Log::info("no default audio output opens; using OpenAL's null output");
            posix::setEnv("ALSOFT_DRIVERS", "null", false);
            configureNullOutput();
        }
    });
}

// The device last let go of, closing on a worker thread: closing waits for OpenAL's mixer thread
// to wake, up to a mixer period, which a window spends tearing itself down meanwhile. Whoever
// opens or closes a device next waits for it first, and so does the process's end.
class Closer {
public:
    ~Closer() { wait(); }
    void close(ALCcontext* context, ALCdevice* device) {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.join();
        thread_ = std::thread([context, device] {
            if (context && alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
            if (context) alcDestroyContext(context);
            if (device) alcCloseDevice(device);
        });
    }
    void wait() {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }
    static Closer& instance() {
        static Closer closer;
        return closer;
    }

private:
    std::mutex mutex_;
    std::thread thread_;
};

bool alFailed(const char* what) {
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return false;
    Log::warn(std::string("OpenAL ") + what + " failed: " + std::to_string(e));
    return true;
}

// AL_SOFT_map_buffer's entry points and write bit. OpenAL Soft 1.19 offers them as the experimental
// AL_SOFTX_map_buffer, which its alext.h does not declare.
using BufferStorageFn = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei, unsigned int);
using MapBufferFn = void*(AL_APIENTRY*)(ALuint, ALsizei, ALsizei, unsigned int);
using UnmapBufferFn = void(AL_APIENTRY*)(ALuint);
constexpr unsigned int MAP_WRITE_BIT = 0x00000002;

// A streaming voice's queue: enough to ride out a frame that takes most of a second, small
// beside a song's PCM (6 x 8192 stereo frames are 192 KiB, 1.1 s at 44.1 kHz).
constexpr int STREAM_BUFFERS = 6;
constexpr std::int64_t STREAM_FRAMES = 8192; // sample frames per buffer

ALenum formatOf(const AudioClip& clip) { return clip.channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

} // namespace

struct OpenALAudioDevice::Context {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALGETSOURCEI64VSOFT getSourcei64 = nullptr; // AL_SOFT_source_latency, when present
    BufferStorageFn bufferStorage = nullptr;      // AL_SOFT_map_buffer, when present
    MapBufferFn mapBuffer = nullptr;
    UnmapBufferFn unmapBuffer = nullptr;
    double period = 1024.0 / 44100.0; // mixer period, seconds
    struct Upload {
        std::weak_ptr<AudioClip> clip;
        ALuint buffer = 0;
        int users = 0;
    };
    std::map<const AudioClip*, Upload> uploads; // one AL buffer per clip, shared by its voices

    ~Context() {
        for (auto& [clip, up] : uploads) alDeleteBuffers(1, &up.buffer);
        if (context || device) Closer::instance().close(context, device);
    }

    // The one context of the process while any device holds it.
    static std::weak_ptr<Context>& current() {
        static std::weak_ptr<Context> c;
        return c;
    }

    // The context alive, else the one `opening` brings (waiting for it), else a new one.
    static std::shared_ptr<Context> shared(Opening::Result opening) {
        if (auto c = current().lock()) return c;
        if (!opening.context && opening.error.empty()) {
            chooseDriverOnce();
            opening = make();
        }
        forgetGeneratedConfig(); // read by the device
        if (!opening.context) {
            Log::error(opening.error);
            return nullptr;
        }
        current() = opening.context;
        return opening.context;
    }

    // Opens the device and its context; runs on any thread, and logs nothing (the caller does).
    static Opening::Result make() {
        Closer::instance().wait(); // one device at a time
        auto c = std::make_shared<Context>();
        c->device = alcOpenDevice(nullptr);
        if (!c->device) return {nullptr, "cannot open an OpenAL device"};
        // No effects are used, and each of OpenAL's 256 voices reserves room for every send.
        const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
        c->context = alcCreateContext(c->device, attributes);
        if (!c->context || !alcMakeContextCurrent(c->context)) return {nullptr, "cannot create an OpenAL context"};
        if (alIsExtensionPresent("AL_SOFT_source_latency"))
            c->getSourcei64 = reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
        if (alIsExtensionPresent("AL_SOFT_map_buffer") || alIsExtensionPresent("AL_SOFTX_map_buffer")) {
            c->bufferStorage = reinterpret_cast<BufferStorageFn>(alGetProcAddress("alBufferStorageSOFT"));
            c->mapBuffer = reinterpret_cast<MapBufferFn>(alGetProcAddress("alMapBufferSOFT"));
            c->unmapBuffer = reinterpret_cast<UnmapBufferFn>(alGetProcAddress("alUnmapBufferSOFT"));
        }
        ALCint refresh = 0;
        alcGetIntegerv(c->device, ALC_REFRESH, 1, &refresh);
        if (refresh > 0) c->period = 1.0 / refresh;
        return {c, {}};
    }

    // The AL buffer holding a clip's PCM; a clip whose audio data was unloaded plays silence of
    // its length. 0 when the clip cannot be played.
    ALuint acquire(const std::shared_ptr<AudioClip>& clip) {
        auto it = uploads.find(clip.get());
        if (it != uploads.end() && it->second.clip.lock() == clip) {
            ++it->second.users;
            return it->second.buffer;
        }
        if (it != uploads.end()) { // a freed clip's address reused: its buffer is stale
            alDeleteBuffers(1, &it->second.buffer);
            uploads.erase(it);
        }
        if (clip->channels() != 1 && clip->channels() != 2) {
            Log::warn("cannot play " + clip->name() + ": " + std::to_string(clip->channels()) + " channels");
            return 0;
        }
        if (clip->samples() <= 0) return 0;
        const std::size_t values = static_cast<std::size_t>(clip->samples()) * clip->channels();
        if (values > std::numeric_limits<ALsizei>::max() / sizeof(std::int16_t)) {
            Log::warn("cannot play " + clip->name() + ": too long for one OpenAL buffer");
            return 0;
        }
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        if (!upload(buffer, *clip, values)) {
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        uploads[clip.get()] = Upload{clip, buffer, 1};
        return buffer;
    }

    // Fills `buffer` with the clip's PCM. Where OpenAL's storage can be mapped the clip is decoded
    // straight into it, so the sound is held once; otherwise it passes through one copy of our own.
    bool upload(ALuint buffer, const AudioClip& clip, std::size_t values) {
        const ALenum format = formatOf(clip);
        const auto bytes = static_cast<ALsizei>(values * sizeof(std::int16_t));
        if (mapBuffer) {
            bufferStorage(buffer, format, nullptr, bytes, clip.frequency(), MAP_WRITE_BIT);
            if (alGetError() == AL_NO_ERROR)
                if (auto* storage = static_cast<std::int16_t*>(mapBuffer(buffer, 0, bytes, MAP_WRITE_BIT))) {
                    clip.readPcm({storage, values});
                    unmapBuffer(buffer);
                    return !alFailed("buffer upload");
                }
            alGetError();
        }
        try {
            std::vector<std::int16_t> pcm(values);
            clip.readPcm(pcm);
            alBufferData(buffer, format, pcm.data(), bytes, clip.frequency());
        } catch (const std::bad_alloc&) {
            Log::warn("cannot play " + clip.name() + ": out of memory");
            return false;
        }
        return !alFailed("buffer upload");
    }

    void release(ALuint buffer) {
        for (auto it = uploads.begin(); it != uploads.end(); ++it)
            if (it->second.buffer == buffer) {
                if (--it->second.users <= 0) {
                    alDeleteBuffers(1, &it->second.buffer);
                    uploads.erase(it);
                }
                return;
            }
    }
};

struct OpenALAudioDevice::Stream {
    ClipStream reader;
    std::array<ALuint, STREAM_BUFFERS> buffers{};
    std::array<std::int64_t, STREAM_BUFFERS> lengths{}; // sample frames of each queued buffer, oldest at `head`
    int head = 0;
    int queued = 0;
    std::int64_t queueStart = 0;       // clip sample frame at the head of the source's queue
    std::vector<std::int16_t> scratch; // one buffer's PCM, decoded before it is handed over

    explicit Stream(std::shared_ptr<const AudioClip> clip)
        : reader(std::move(clip)),
          scratch(static_cast<std::size_t>(STREAM_FRAMES) * static_cast<std::size_t>(reader.clip().channels())) {
        alGetError();
        alGenBuffers(STREAM_BUFFERS, buffers.data());
        if (alFailed("stream buffers")) buffers.fill(0);
    }
    ~Stream() {
        if (buffers[0]) alDeleteBuffers(STREAM_BUFFERS, buffers.data());
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Decodes the next piece into `buffer` and queues it on `source`; false at the clip's end.
    bool queue(ALuint source, ALuint buffer) {
        const std::size_t frames = reader.read(scratch);
        if (frames == 0) return false;
        const AudioClip& clip = reader.clip();
        alBufferData(buffer, formatOf(clip), scratch.data(),
                     static_cast<ALsizei>(frames * static_cast<std::size_t>(clip.channels()) * sizeof(std::int16_t)),
                     clip.frequency());
        alSourceQueueBuffers(source, 1, &buffer);
        lengths[static_cast<std::size_t>((head + queued) % STREAM_BUFFERS)] = static_cast<std::int64_t>(frames);
        ++queued;
        return true;
    }
};

OpenALAudioDevice::Opening::~Opening() {
    // A device opened for nobody is closed here, once its worker is done.
    if (result_.valid()) result_.get();
}

void OpenALAudioDevice::waitForClose() { Closer::instance().wait(); }

bool OpenALAudioDevice::Opening::underWay() const {
    return result_.valid() && result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void OpenALAudioDevice::chooseDriver() { chooseDriverOnce(); }

OpenALAudioDevice::Opening OpenALAudioDevice::openInBackground() {
    Opening opening;
    if (!Context::current().expired()) return opening;
    chooseDriverOnce();
    opening.result_ = std::async(std::launch::async, &Context::make);
    return opening;
}

std::unique_ptr<OpenALAudioDevice> OpenALAudioDevice::open(std::function<double()> now, Opening opening) {
    auto context = Context::shared(opening.result_.valid() ? opening.result_.get() : Opening::Result{});
    if (!context) return nullptr;
    return std::unique_ptr<OpenALAudioDevice>(new OpenALAudioDevice(std::move(context), std::move(now)));
}

OpenALAudioDevice::OpenALAudioDevice(std::shared_ptr<Context> context, std::function<double()> now)
    : context_(std::move(context)), now_(std::move(now)) {}

OpenALAudioDevice::~OpenALAudioDevice() {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].used) destroyVoice(static_cast<int>(i));
}

std::string OpenALAudioDevice::deviceName() const {
    const ALCchar* name = alcGetString(context_->device, ALC_DEVICE_SPECIFIER);
    return name ? name : "";
}

double OpenALAudioDevice::mixerPeriodSeconds() const { return context_->period; }

int OpenALAudioDevice::createVoice() {
    std::size_t i = 0;
    while (i < voices_.size() && voices_[i].used) ++i;
    if (i == voices_.size()) voices_.emplace_back();
    Voice& v = voices_[i];
    v = Voice{};
    v.used = true;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (!alFailed("source creation")) {
        v.source = source;
        // Music and interface sounds are not placed in space.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    return static_cast<int>(i);
}

void OpenALAudioDevice::destroyVoice(int voice) {
    Voice* v = find(voice);
    if (!v) return;
    if (v->source) {
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, 0);
        alDeleteSources(1, &v->source);
    }
    releaseBuffer(*v);
    *v = Voice{};
}

OpenALAudioDevice::Voice* OpenALAudioDevice::find(int voice) {
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size() || !voices_[voice].used) return nullptr;
    return &voices_[voice];
}

const OpenALAudioDevice::Voice* OpenALAudioDevice::find(int voice) const {
    return const_cast<OpenALAudioDevice*>(this)->find(voice);
}

double OpenALAudioDevice::nominalRate(const Voice& v) const {
    return v.clip ? static_cast<double>(v.pitch) * v.clip->frequency() : 0.0;
}

double OpenALAudioDevice::clamp(const Voice& v, double samples) const {
    const double end = v.clip ? static_cast<double>(v.clip->samples()) : 0.0;
    return std::clamp(samples, 0.0, end);
}

// The source must have let go of the buffers (stopped, AL_BUFFER 0) before a stream is freed.
void OpenALAudioDevice::releaseBuffer(Voice& v) {
    if (v.buffer) context_->release(v.buffer);
    v.buffer = 0;
    v.stream.reset();
}

void OpenALAudioDevice::setClip(int voice, std::shared_ptr<AudioClip> clip) {
    Voice* v = find(voice);
    if (!v) return;
    if (v->source) {
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, 0);
    }
    releaseBuffer(*v);
    v->clip = std::move(clip);
    v->state = State::Stopped;
    v->position = 0;
}

// The clip reaches OpenAL at its first play, not when it is set: a sound that is never heard is
// never decoded.
void OpenALAudioDevice::attachBuffer(Voice& v) {
    if (v.buffer || v.stream || !v.clip || !v.source) return;
    if (v.clip->samples() > STREAM_BUFFERS * STREAM_FRAMES && (v.clip->channels() == 1 || v.clip->channels() == 2)) {
        try {
            v.stream = std::make_unique<Stream>(v.clip);
        } catch (const std::bad_alloc&) {
            Log::warn("cannot play " + v.clip->name() + ": out of memory");
            return;
        }
        if (!v.stream->buffers[0]) v.stream.reset();
        return;
    }
    v.buffer = context_->acquire(v.clip);
    if (v.buffer) alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
}

void OpenALAudioDevice::snap(Voice& v, double samples) {
    v.clock.setStepSeconds(context_->period);
    v.clock.snap(now_(), samples - startDelay(v) * nominalRate(v), nominalRate(v));
    v.reported = v.clock.at(now_());
}

double OpenALAudioDevice::startDelay(int voice) const {
    const Voice* v = find(voice);
    return v ? startDelay(*v) : 0.0;
}

double OpenALAudioDevice::startDelay(const Voice& v) const {
    double latency = 0.0; // seconds
    if (v.source && context_->getSourcei64) {
        ALint64SOFT values[2] = {0, 0}; // offset in 32.32 fixed point, latency in nanoseconds
        context_->getSourcei64(v.source, AL_SAMPLE_OFFSET_LATENCY_SOFT, values);
        latency = static_cast<double>(values[1]) * 1e-9;
    }
    // The mixer counts a source that starts from the beginning of the first period it mixes, and
    // that period began half a period before the play on average.
    latency -= context_->period / 2.0;
    // Before the first step there is no frame under way.
    if (stepped_ == std::chrono::steady_clock::time_point{}) return latency;
    return latency + std::chrono::duration<double>(std::chrono::steady_clock::now() - stepped_).count();
}

// Queues the clip from `samples` on, afresh: a play, a resume and a seek all start here, so the
// first sample heard is exactly the one asked for.
void OpenALAudioDevice::startStream(Voice& v, double samples) {
    Stream& s = *v.stream;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0); // unqueues everything
    s.head = 0;
    s.queued = 0;
    s.reader.seek(static_cast<std::int64_t>(samples));
    s.queueStart = s.reader.position();
    for (ALuint buffer : s.buffers)
        if (!s.queue(v.source, buffer)) break;
    alSourcePlay(v.source);
}

// Hands the buffers OpenAL has played back to the decoder; false once the clip has played to its
// end. A source that ran dry (a frame longer than the queue) goes on where it stopped. The state
// is read before the queue, so a source seen stopped had played every buffer counted.
bool OpenALAudioDevice::refillStream(Voice& v) {
    Stream& s = *v.stream;
    ALint st = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &st);
    ALint processed = 0;
    alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && s.queued > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(v.source, 1, &buffer);
        s.queueStart += s.lengths[static_cast<std::size_t>(s.head)];
        s.head = (s.head + 1) % STREAM_BUFFERS;
        --s.queued;
        s.queue(v.source, buffer);
    }
    if (st == AL_PLAYING) return true;
    if (s.queued == 0) return false;
    Log::warn("audio " + s.reader.clip().name() + " ran out of queued samples; it goes on from there");
    alSourcePlay(v.source);
    return true;
}

double OpenALAudioDevice::queueStart(const Voice& v) const {
    return v.stream ? static_cast<double>(v.stream->queueStart) : 0.0;
}

void OpenALAudioDevice::play(int voice) {
    Voice* v = find(voice);
    if (!v || !v->clip || v->state == State::Playing) return;
    if (v->position >= static_cast<double>(v->clip->samples())) v->position = 0;
    attachBuffer(*v);
    if (v->source && v->stream) {
        startStream(*v, v->position);
    } else if (v->source && v->buffer) {
        // Also right for a paused source: position holds where it paused unless a seek moved it.
        alSourcei(v->source, AL_SAMPLE_OFFSET, static_cast<ALint>(v->position));
        alSourcePlay(v->source);
    }
    v->state = State::Playing;
    snap(*v, v->position);
}

void OpenALAudioDevice::pause(int voice) {
    Voice* v = find(voice);
    if (!v || v->state != State::Playing) return;
    double pos = clamp(*v, v->clock.at(now_()));
    if (v->source && (v->buffer || v->stream)) {
        alSourcePause(v->source);
        ALint st = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &st);
        if (st != AL_PAUSED) { // it reached the end just before
            dropStream(*v);
            v->state = State::Stopped;
            v->position = 0;
            return;
        }
        // The source resumes where the mixer left it, so that is the paused time.
        ALint offset = 0;
        alGetSourcei(v->source, AL_SAMPLE_OFFSET, &offset);
        pos = queueStart(*v) + offset;
    }
    v->state = State::Paused;
    v->position = pos;
}

void OpenALAudioDevice::stop(int voice) {
    Voice* v = find(voice);
    if (!v) return;
    if (v->source) alSourceStop(v->source);
    dropStream(*v);
    v->state = State::Stopped;
    v->position = 0;
}

// A stopped voice starts its queue afresh at its next play anyway, so its decoder and buffers
// go at once (the menu's music stays stopped through a song, a song's through its results).
void OpenALAudioDevice::dropStream(Voice& v) {
    if (!v.stream) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.stream.reset();
}

bool OpenALAudioDevice::isPlaying(int voice) const {
    const Voice* v = find(voice);
    return v && v->state == State::Playing;
}

bool OpenALAudioDevice::isPaused(int voice) const {
    const Voice* v = find(voice);
    return v && v->state == State::Paused;
}

void OpenALAudioDevice::seek(int voice, std::int64_t sampleFrame) {
    Voice* v = find(voice);
    if (!v || !v->clip) return;
    const double pos = clamp(*v, static_cast<double>(sampleFrame));
    if (v->state != State::Playing) {
        v->position = pos;
        return;
    }
    if (v->source && v->stream)
        startStream(*v, pos);
    else if (v->source && v->buffer)
        alSourcei(v->source, AL_SAMPLE_OFFSET, static_cast<ALint>(pos));
    snap(*v, pos);
}

double OpenALAudioDevice::position(int voice) const {
    const Voice* v = find(voice);
    if (!v) return 0.0;
    if (v->state != State::Playing) return v->position;
    return clamp(*v, v->clock.at(now_()));
}

double OpenALAudioDevice::reportedPosition(int voice) const {
    const Voice* v = find(voice);
    if (!v) return 0.0;
    return v->state == State::Playing ? clamp(*v, v->reported) : v->position;
}

double OpenALAudioDevice::smoothedSeconds(int voice, double nowSeconds) const {
    const Voice* v = find(voice);
    if (!v || !v->clip || v->clip->frequency() <= 0) return 0.0;
    const double samples = v->state == State::Playing ? clamp(*v, v->clock.at(nowSeconds)) : v->position;
    return samples / v->clip->frequency();
}

void OpenALAudioDevice::setPitch(int voice, float pitch) {
    Voice* v = find(voice);
    if (!v) return;
    pitch = std::max(0.0f, pitch);
    v->pitch = pitch;
    if (v->state == State::Playing) v->clock.setRate(now_(), nominalRate(*v));
    if (v->source) alSourcef(v->source, AL_PITCH, pitch);
}

void OpenALAudioDevice::setGain(int voice, float gain) {
    Voice* v = find(voice);
    if (!v) return;
    v->gain = std::clamp(gain, 0.0f, 1.0f);
    if (v->source) alSourcef(v->source, AL_GAIN, v->gain);
}

double OpenALAudioDevice::devicePosition(int voice) const {
    const Voice* v = find(voice);
    return v ? readDevice(*v) : 0.0;
}

double OpenALAudioDevice::readDevice(const Voice& v) const {
    if (!v.source || !v.clip) return 0.0;
    if (context_->getSourcei64) {
        ALint64SOFT values[2] = {0, 0}; // offset in 32.32 fixed point, latency in nanoseconds
        context_->getSourcei64(v.source, AL_SAMPLE_OFFSET_LATENCY_SOFT, values);
        const double offset = queueStart(v) + static_cast<double>(values[0]) / 4294967296.0;
        // The queued output still to be heard covers latency x pitch of the clip.
        return offset - static_cast<double>(values[1]) * 1e-9 * nominalRate(v);
    }
    ALint offset = 0;
    alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
    return queueStart(v) + offset;
}

void OpenALAudioDevice::step(double now, double dt) {
    stepped_ = std::chrono::steady_clock::now();
    for (Voice& v : voices_) {
        if (!v.used || v.state != State::Playing || !v.clip) continue;
        ALint st = AL_STOPPED;
        if (v.source && v.stream)
            st = refillStream(v) ? AL_PLAYING : AL_STOPPED;
        else if (v.source && v.buffer)
            alGetSourcei(v.source, AL_SOURCE_STATE, &st);
        if (st != AL_PLAYING) { // played to its end
            dropStream(v);
            v.state = State::Stopped;
            v.position = 0;
            continue;
        }
        v.reported = readDevice(v);
        v.clock.update(now, dt, v.reported);
    }
}

} // namespace engine
