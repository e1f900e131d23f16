#pragma once
// The title card's song picker, a stopgap until the song list comes: one song at a time with
// "<" and ">" either side, its mode under it and "Tap to play". Arrow keys or taps change the
// song (wrapping) and the mode; Enter, Space or a tap on "Tap to play" hides the title card and
// starts the song as the command line does. Once the run's end banner is up, a tap, Enter or the
// back key brings the card back on the song just played; the back key on the card quits.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/SongLaunch.hpp"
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
    // Once the end banner shows, input is ignored this long, so a tap meant for the last
    // note does not leave the results at once.
    static constexpr float END_GRACE_SECONDS = 0.6f;

    std::vector<engine::Object*> titleParts; // hidden while a song plays (the prefetch is not among them)
    std::function<void()> onQuit;            // the back key on the card; unset: the input's quit request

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
    const SongCatalogue& catalogue() const { return catalogue_; }
    std::shared_ptr<SongDataModel> selectedSong() const;

    // Steps through the songs (wrapping at both ends) and the modes.
    void stepSong(int step);
    void stepMode(int step);
    // Starts the song shown; false (and a shake of the lock) when it is locked.
    bool play();
    // Ends the run on screen and shows the card again.
    void returnToTitle();

    bool isPlaying() const { return run_.has_value(); }
    const SongLaunch* run() const { return run_ ? &*run_ : nullptr; }
    // The run on screen is over and its banner is up.
    bool runEnded() const;

private:
    void pick();
    void watchRun();
    void refresh();
    void animate();
    bool tapped(const engine::Object* button) const;

    SongCatalogue catalogue_;
    int index_ = 0;
    GameMode mode_ = GameMode::NORMAL;
    std::optional<SongLaunch> run_;
    double endedAt_ = -1.0;     // scene time the run's end was shown (the screen calls back); < 0: not yet
    double songChangedAt_ = -1; // scene time of the last song change, for the title's little punch
    double shakeAt_ = -1;       // scene time of the last press on a locked song
};

} // namespace app
