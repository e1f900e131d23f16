/*
 * Each check turns a path into a verdict, empty or a short reason, which DownloadHelper logs
 * before it deletes the part file.
 */
#include "content/DownloadChecks.hpp"

#include "content/Encryption.hpp"
#include "engine/ContentBundle.hpp"
#include "engine/audio/AudioClip.hpp"

std::string DownloadChecks::playableMp3(const std::string& path) {
    // The loader logs why it cannot decode.
    const auto clip = engine::AudioClip::loadMp3File(path);
    return clip && clip->samples() > 0 ? std::string() : "not a playable MP3";
}

std::string DownloadChecks::openableBundle(const std::string& path) {
    // Decrypt gives an ok result without bytes for an empty file, so that case goes on to
    // loadFromMemory.
    Encryption::Result plain = Encryption::Decrypt(path);
    if (!plain.ok()) return "does not decipher (" + plain.error + ")";
    auto bundle = engine::ContentBundle::loadFromMemory(std::move(plain.bytes), path);
    if (!bundle) return "not a bundle";
    const bool intact = bundle->verifyAll();
    bundle->unload(false); // only looked at, not used
    return intact ? std::string() : "a damaged bundle";
}
