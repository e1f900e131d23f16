#include "app/art/CharacterAssets.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "engine/Resources.hpp"
#include "engine/anim/SkeletonData.hpp"

namespace art {

namespace fs = std::filesystem;

const char* characterName(Character_Type type) {
    switch (type) {
    case Character_Type::Garrow:
        return "Garrow";
    case Character_Type::Pellam:
        return "Pellam";
    case Character_Type::Kestrine:
        return "Kestrine";
    case Character_Type::Tolvar:
        return "Tolvar";
    case Character_Type::Vessik:
        return "Vessik";
    case Character_Type::Norrin:
        return "Norrin";
    case Character_Type::Merrow:
        return "Merrow";
    case Character_Type::MerrowGarrow:
        return "MerrowGarrow";
    case Character_Type::Brannock:
        return "Brannock";
    case Character_Type::Zephrel:
        return "Zephrel";
    case Character_Type::Hulkett:
        return "Hulkett";
    case Character_Type::Quaddrel:
        return "Quaddrel";
    }
    return "Garrow";
}

std::string characterFile(const std::string& name) {
    return engine::Resources::path((fs::path("characters") / (name + ".skeleton.json")).string());
}

namespace {

using CharacterData = std::shared_ptr<const engine::SkeletonData>;

// Worker threads besides the main thread; more only wait on one another for the memory map.
constexpr unsigned PREFETCH_WORKERS = 3;

// Read skeletons by name; only the main thread touches it. Like the prefetch below it lasts as
// long as the process: freeing the skeletons' many small blocks at exit only made quitting slower.
std::map<std::string, CharacterData>& loaded() {
    static auto* cache = new std::map<std::string, CharacterData>;
    return *cache;
}

// Skeleton files read side by side: the workers and the main thread take them from one list,
// each file once, and whoever needs a file another thread is reading waits for it.
class Prefetch {
public:
    // At exit: a worker finishes the file it is reading and leaves the rest unread.
    void stop() {
        stopping_ = true;
        for (auto& w : workers_) w.join();
        workers_.clear();
    }

    void start(const std::vector<std::string>& names) {
        if (!entries_.empty()) return;
        for (const auto& name : names) entries_.push_back(std::make_unique<Entry>(name));
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned workers = std::min(PREFETCH_WORKERS, cores > 1 ? cores - 1 : 0u);
        for (unsigned i = 0; i < workers; ++i)
            workers_.emplace_back([this] {
                for (auto& e : entries_)
                    if (!stopping_) read(*e);
            });
    }

    // The skeleton of `name` (read here if nobody has begun it), once: none when it is not on
    // the list or was taken before.
    std::optional<CharacterData> take(const std::string& name) {
        for (auto& e : entries_)
            if (e->name == name && !e->taken) {
                e->taken = true;
                read(*e);
                return e->result.get();
            }
        return std::nullopt;
    }

private:
    struct Entry {
        explicit Entry(std::string n) : name(std::move(n)), file(characterFile(name)), result(promise.get_future()) {}
        const std::string name;
        const std::string file; // resolved on the main thread
        std::atomic<bool> claimed{false};
        std::promise<CharacterData> promise;
        std::shared_future<CharacterData> result;
        bool taken = false; // main thread only
    };

    static void read(Entry& e) {
        if (!e.claimed.exchange(true)) e.promise.set_value(engine::SkeletonData::load(e.file));
    }

    std::vector<std::unique_ptr<Entry>> entries_; // fixed once started
    std::vector<std::thread> workers_;
    std::atomic<bool> stopping_{false};
};

Prefetch& prefetch() {
    static auto* p = new Prefetch; // never freed, as the cache above; its workers end with the guard
    return *p;
}

} // namespace

CharacterPrefetch::CharacterPrefetch(bool startNow) {
    if (startNow) start();
}

void CharacterPrefetch::start() {
    std::vector<std::string> names;
    for (int i = 0; i < CHARACTER_TYPES; ++i) names.emplace_back(characterName(static_cast<Character_Type>(i)));
    prefetch().start(names);
}

CharacterPrefetch::~CharacterPrefetch() { prefetch().stop(); }

CharacterData loadCharacter(const std::string& name) {
    // Thirteen dancers are built for every gameplay screen; parsing each file once keeps a
    // retry from reading them all again.
    auto& cache = loaded();
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto taken = prefetch().take(name);
    CharacterData data = taken ? *taken : engine::SkeletonData::load(characterFile(name));
    if (data) cache.emplace(name, data);
    return data;
}

} // namespace art
