#include "app/art/CharacterAssets.hpp"

#include <filesystem>
#include <map>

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

std::shared_ptr<const engine::SkeletonData> loadCharacter(const std::string& name) {
    // Thirteen dancers are built for every gameplay screen; parsing each file once keeps a
    // retry from reading them all again.
    static std::map<std::string, std::shared_ptr<const engine::SkeletonData>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    auto data = engine::SkeletonData::load(characterFile(name));
    if (data) cache.emplace(name, data);
    return data;
}

} // namespace art
