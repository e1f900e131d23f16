/*
 * Queues pairs of audio source and path, then loads all the files at once in a single step and
 * empties the queue.
 */
#include "app/DeferredSounds.hpp"

#include <future>

#include "engine/Log.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"

namespace app {

void DeferredSounds::add(engine::AudioSource& source, std::string path) {
    pending_.push_back({&source, std::move(path)});
}

void DeferredSounds::step(engine::FramePhase) {
    // At least, not exactly, LOAD_FRAME: a sound added later is loaded at the next step.
    if (pending_.empty() || scene_.time().frameCount < LOAD_FRAME) return;
    std::vector<std::future<std::shared_ptr<engine::AudioClip>>> clips;
    for (const Pending& p : pending_)
        clips.push_back(
            std::async(std::launch::async, [path = p.path] { return engine::AudioClip::loadMp3File(path); }));
    // get() blocks until that file is loaded, so clips are set on the calling thread, in the order
    // they were added.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (auto clip = clips[i].get())
            pending_[i].source->setClip(std::move(clip));
        else
            engine::Log::warn("no sound " + pending_[i].path);
    }
    pending_.clear();
}

// Entries hold raw pointers; one left behind would make step use a destroyed source.
void DeferredSounds::objectDestroyed(engine::Object& object) {
    std::erase_if(pending_, [&object](const Pending& p) { return &p.source->object() == &object; });
}

} // namespace app
