#pragma once
// The level screen's song picker, a stopgap until the song list comes: one song at a time with
// "<" and ">" either side, its mode under it and "Tap to play". Arrow keys or taps change the
// song (wrapping) and the mode; Enter, Space or a tap on "Tap to play" launches the song through
// the menu (onLaunch), in the mode shown. Locked songs shake their padlock instead.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/CatalogueTypes.hpp"
#include "catalogue/SongCatalogue.hpp"
#include "engine/Component.hpp"

namespace engine {
class Object;
class Text;
class UIImage;
} // namespace engine

namespace app {

class SongPicker : public engine::Component {
public:
    const SongCatalogue* catalogue = nullptr; // the menu's catalogue: its rows are the ones played
    std::function<void(std::shared_ptr<SongDataModel>, GameMode)> onLaunch;

    // The view, made by buildView.
    engine::Object* leftButton = nullptr;
    engine::Object* rightButton = nullptr;
    engine::Object* modeButton = nullptr;
    engine::Object* playButton = nullptr;
    engine::Object* lockMark = nullptr;
    engine::Text* songText = nullptr;
    engine::Text* modeText = nullptr;
    engine::UIImage* modePill = nullptr;
    engine::Text* playText = nullptr;

    // Builds the picker's widgets under `canvas` (a canvas object) and wires them into this.
    void buildView(engine::Object& canvas);

    void start() override;
    void update() override;

    // List index of the song shown (level - 1) and the mode it would start in.
    int songIndex() const { return index_; }
    GameMode mode() const { return mode_; }
    std::shared_ptr<SongDataModel> selectedSong() const;

    // Steps through the songs (wrapping at both ends) and the modes.
    void stepSong(int step);
    void stepMode(int step);
    // Launches the song shown; false (and a shake of the lock) when it is locked.
    bool play();

private:
    void pick();
    void refresh();
    void animate();

    int index_ = 0;
    GameMode mode_ = GameMode::NORMAL;
    double songChangedAt_ = -1; // scene time of the last song change, for the title's little punch
    double shakeAt_ = -1;       // scene time of the last press on a locked song
};

} // namespace app
