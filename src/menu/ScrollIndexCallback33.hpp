#pragma once
// One cell of the song list. The list reuses a few cells as it scrolls and asks each to show row
// `idx` of the catalogue (ScrollCellIndex) whenever it comes into view or the menu rebinds the
// visible cells. For its row it shows the position, title, composer, the left dancer's portrait
// and the stars earned in NORMAL, and either the unlocked panel (launch, difficulty, trailer
// preview) or the locked panel (price, pay with music notes, watch a video). It keeps nothing of
// a row beyond which row it shows; whether a trailer plays is the menu's state.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "catalogue/CatalogueTypes.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {
class Object;
class Text;
class Tween;
class UIImage;
} // namespace engine

class LevelSceneController;
struct SongDataModel;

class ScrollIndexCallback33 : public engine::Component {
public:
    static constexpr int PORTRAITS = CHARACTER_TYPES;
    static constexpr float DISC_TURN_SECONDS = 7.0f;
    static constexpr float SPINNER_TURN_SECONDS = 3.0f;

    int totalLevelCount = 0;
    int myIndex = -1;
    std::shared_ptr<SongDataModel> dataModel;
    engine::Object* panelUnlock = nullptr;
    engine::Object* panelLock = nullptr;
    engine::Object* discImg = nullptr;
    engine::Object* pause = nullptr;
    engine::Object* play = nullptr;
    engine::Object* circleLoading = nullptr;
    engine::Text* orderPanelUnlock = nullptr;
    engine::Text* orderPanelLock = nullptr;
    engine::Text* songTitle = nullptr;
    engine::Text* authorTitle = nullptr;
    engine::Text* coinUnlockTitle = nullptr;
    engine::Color starLight, starGrey;
    std::array<engine::UIImage*, 3> starSr{};
    std::array<engine::Object*, PORTRAITS> characters{}; // by Character_Type
    // Gives a portrait its dancer the first time the cell shows it on screen: a cell shows one of
    // its twelve, and dancing all of them in every cell held up the menu's first frame. The cells
    // are bound under the title card, whose first frame does not wait for dancers nobody sees
    // yet: those are dressed when the cell is bound again on screen, or when it starts.
    std::function<void(engine::Object& portrait, int character)> dressPortrait;
    LevelSceneController* levelSceneController = nullptr;

    void start() override;
    void ScrollCellIndex(int idx);
    void showStars(int stars);
    void toggleOnOffPauseBtn(bool isOn);
    void OpenLevel();
    // The difficulty control beside the launch control: the song's difficulty dialog.
    void OpenDifficulty();
    void checkCanUnlock();
    void watchVideoUnlockSongs();
    void downloadTrailer();
    void pauseTrailer();

    // Binds so far: a trailer callback checks that the cell still shows the row that asked.
    std::uint64_t bindCount() const { return binds_; }

private:
    void dressShownPortrait();
    void startDiscSpin();
    void stopDiscSpin();
    void startSpinner();
    void stopSpinner();
    bool stillShows(std::uint64_t bind) const { return bind == binds_; }
    // Shows the unlocked panel when this cell still shows `row`.
    void showUnlockedIfShowing(const std::shared_ptr<SongDataModel>& row);

    std::uint64_t binds_ = 0;
    std::array<bool, PORTRAITS> dressed_{}; // by Character_Type: dressPortrait has run
    std::shared_ptr<engine::Tween> discSpin_, spinnerSpin_;
    float discRest_ = 0.0f, spinnerRest_ = 0.0f; // angles the spins started from
};
