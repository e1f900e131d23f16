#pragma once
// The heart of a run: the note field and its tile pool, placement of the notes the music timeline
// asks for, the per-frame scroll with misses, game over and level completion, steering and hit
// judgement, hit feedback and the dancing characters. One class, its definitions split by duty:
// NotePlacement.cpp, GameplayLoop.cpp, HitJudgement.cpp, HitFeedback.cpp, Choreography.cpp.
// The rules that need no scene live in plain classes it delegates to: ModeRules, LaneChooser,
// DistanceToHeight, HitBand and MissRule. It reaches the play screen only through
// PlayScreenTarget, as the music timeline reaches it through NotePlacementTarget.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CatalogueTypes.hpp"
#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "gameplay/CameraPosition.hpp"
#include "gameplay/DistanceToHeight.hpp"
#include "gameplay/GameState.hpp"
#include "gameplay/HitBand.hpp"
#include "gameplay/KeySteering.hpp"
#include "gameplay/LaneChooser.hpp"
#include "gameplay/MissRule.hpp"
#include "gameplay/PlayScreenTarget.hpp"
#include "gameplay/StageNames.hpp"
#include "gameplay/Target.hpp"
#include "gameplay/TouchCover.hpp"
#include "gameplay/TouchMap.hpp"
#include "timeline/NotePlacementTarget.hpp"

namespace engine {
class Animator;
class Camera;
class ParticleSystem;
class Sequence;
class SkeletonAnimation;
class Text;
class Tween;
} // namespace engine

class CountdownView;
class MusicGameController;
class TileInfo;
struct SongDataModel;

class InGameController : public engine::Component, public NotePlacementTarget {
public:
    using Callback = std::function<void()>;

    static constexpr int MAXIMUM_NOTE_MISSED = MissRule::MAXIMUM_NOTE_MISSED;
    static constexpr float constScaleDistance = 0.7f; // note spacing of NORMAL
    static constexpr int TILE_COUNT = 30;
    static constexpr int LANES = stage::LANES;
    static constexpr float NO_NEIGHBOUR = NotePlacementTarget::NO_NEIGHBOUR;
    static constexpr float CAMERA_SPEED_FACTOR = 15.4f; // world units per second per unit of scaleDistance
    static constexpr float CAMERA_BACK_SPEED = 13.0f;   // world units per second
    static constexpr int SCORE_PER_HIT = 350;
    static constexpr float PERFECT_THRESHOLD = HitBand::PERFECT_THRESHOLD; // world units off the note's centre
    static constexpr float WIDTH_TOLERANCE_FACTOR = HitBand::WIDTH_TOLERANCE_FACTOR;
    static constexpr int NOTES_EXAMINED = HitBand::NOTES_EXAMINED;
    static constexpr int VIBRATION_MS = 25;
    static constexpr float ISOLATED_NOTE_TILES = 10.0f;

    // --- scene references, wired by the gameplay screen's template ---
    engine::Camera* tileCamera = nullptr;
    engine::Object* childCamera = nullptr;          // moves with the camera; parent of hit effects
    engine::Object* target = nullptr;               // the crosshair, a child of the tile camera
    engine::Object* tileRoot = nullptr;             // the tile layer, at the world origin
    engine::Template tilePrefab;                    // builds one tile
    std::vector<engine::Object*> lines;             // lane dividers (5): the lane field's edges, left to right
    std::array<engine::Object*, LANES> laneMarks{}; // lane guides and receptors: on each lane's centre, crosshair high
    CountdownView* myCountDown = nullptr;           // the resume countdown; none in this screen yet
    MusicGameController* musicGameController = nullptr;
    engine::Text* scoreText = nullptr;
    engine::Text* textCountPerfect = nullptr;
    engine::SkeletonAnimation* leftChar = nullptr;
    engine::SkeletonAnimation* rightChar = nullptr;
    engine::SkeletonAnimation* hostChar = nullptr;
    std::vector<engine::SkeletonAnimation*> listCharacters; // indexed by Character_Type
    engine::Object* shadowLeft = nullptr;
    std::array<engine::ParticleSystem*, LANES> particleNotes{};
    std::array<engine::Animator*, LANES> keyAnimation{};
    engine::Animator* keyHold = nullptr;
    engine::Object* perfectParent = nullptr;
    engine::Object* textPerfect = nullptr; // judgement images (objects with a tintable renderable)
    engine::Object* textBad = nullptr;
    engine::Object* textMiss = nullptr;
    // Carries the view that note distances are read in (its height and size; it never draws).
    // Without it the conversion keeps the view it was given.
    engine::Camera* cameraConvertPoint = nullptr;

    PlayScreenTarget* rootController = nullptr; // the play screen around the run

    // --- run state ---
    bool isDeveloping = false;           // every note leaving the view counts as pressed
    engine::Vec2 startPos{0.0f, 0.0f};   // world units; (0, 0): no drag in progress
    std::vector<TileInfo*> trackedNotes; // oldest (lowest) first
    std::vector<TileInfo*> trackedPosNotesMissed;
    std::vector<TileInfo*> tilesPool; // a stack: the back is the top
    TouchMap dictTouch;               // tracked fingers by finger id
    int countNotePressed = 0;
    int countNoteMissed = 0;
    GameState flagGameState = GameState::PREPARE;
    // The vibration setting as the run started: it changes only in the menu's settings, and
    // reading it from the store on every hit cost more than the rest of the hit.
    bool vibrates = false;
    float scaleDistance = constScaleDistance;
    float speed = 0.0f; // world units per second
    // While the music plays, the camera's height is scrollOrigin + music seconds x speed / pitch.
    bool followsMusic = false;
    double scrollOrigin = 0.0; // world units
    float defaultSpeed = 0.0f; // world units per second, before the pitch
    std::shared_ptr<SongDataModel> songData;
    double lastedCheckLevelCompleted = 0.0; // engine clock, seconds
    float touchSensitive = 1.2f;
    int score = 0;
    float extraY = 0.0f; // world units added to every placement
    float yNext = NO_NEIGHBOUR, yPrevious1 = NO_NEIGHBOUR, yPrevious2 = NO_NEIGHBOUR;
    float camWidth = 0.0f; // world units: half the visible width
    engine::Vec3 savedTargetLocalPos;
    float tileWidth = 0.0f, tileHeight = 0.0f; // world units
    float deltaWidthComparation = 0.5f, deltaHeightComparation = 1.1f;
    bool isTutorial = false;
    engine::Vec3 leftPost = stage::LEFT_SPOT;
    engine::Vec3 rightPost = stage::RIGHT_SPOT;
    bool isTablet = false;
    int indexDirectionTutorial = 0;
    static constexpr std::array<int, 53> directionTutorial = {0, 3, 0, 3, 0, 3, 0, 3, 2, 1, 2, 1, 2, 1, 2, 1, 0, 2,
                                                              1, 3, 0, 2, 1, 3, 1, 1, 2, 1, 1, 3, 1, 1, 2, 1, 1, 3,
                                                              1, 3, 3, 1, 3, 3, 3, 0, 1, 0, 2, 3, 1, 1, 2, 3, 1};
    int countFailed = 0;
    LaneChooser laneChooser;           // the lane rule with its memories of the last lanes
    DistanceToHeight distanceToHeight; // timeline distance -> field height, from cameraConvertPoint
    std::unique_ptr<CameraPosition> savedCamPos;
    int totalPerfect = 0;
    engine::Vec3 textOrginalPos{0.0f, 4.0f, 0.0f};
    engine::Vec3 textHiddenPos{-100.0f, -100.0f, 0.0f};
    Target myTarget;
    int perfectCount = 0, badCount = 0; // judgements of this run, for the run report

    // Hit feedback.
    engine::ParticleSystem* savedPsLoop = nullptr;
    std::shared_ptr<engine::Sequence> textPfSeq, tAmazeSeq, tMissSeq, totalPfSeq;
    static constexpr const stage::LaneNames& animationNames = stage::KEY_STATES;
    static constexpr const stage::LaneNames& animationHoldNames = stage::HOLD_STATES;
    // Characters, by lane.
    static constexpr const stage::LaneNames& animationNames1 = stage::POSES;
    static constexpr const stage::LaneNames& animationNames1Loop = stage::POSES_LOOP;
    static constexpr const stage::LaneNames& animationNames2 = stage::POSES_2;
    static constexpr const stage::LaneNames& animationNames2Loop = stage::POSES_2_LOOP;
    static constexpr const stage::LaneNames& animationNamesHostChar = stage::HOST_POSES;
    static constexpr const char* IDLE = stage::IDLE;
    static constexpr const char* HOST_IDLE = stage::HOST_IDLE;

    // --- engine calls ---
    void start() override;
    void update() override;

    // --- controller (GameplayLoop.cpp) ---
    // Puts the dividers and lane marks over the tiles' lanes (the tiles must exist).
    void placeLaneArt();
    void initSong(std::shared_ptr<SongDataModel> data, Callback callback);
    void reinitSong(std::shared_ptr<SongDataModel> data, Callback callback);
    void updateDataFollowGameMode();
    void songDataInitSuccess();
    // The chart is loaded and the opening notes are laid out: the run can start.
    bool isSongReady() const { return songReady_; }
    void setupRetryTilesPositions();
    void resetForReinitSong();
    // The start of both resets: counters, field and play state back to a fresh run.
    void resetRunAndField();
    void TracknotesReset();
    void TracknotesMissedReset();
    void startGame();
    bool isPlaying() override { return flagGameState == GameState::ISPLAYING; }
    bool isPaused() const override { return flagGameState == GameState::PAUSE; }
    double heldSeconds() const override { return heldSeconds_; }
    // The shake after a hit sets the crosshair's place every frame until it ends: a drag meanwhile
    // is lost.
    bool crossHairShaking() const;
    void pauseGame();
    void resumeGame();
    bool isGameOver() const {
        return flagGameState == GameState::GAMEOVER || flagGameState == GameState::MOVINGCAMERABACK;
    }
    void Restart();
    void updateTouchSensitive(float val) { touchSensitive = val; }
    void scroll(engine::Vec3& cam); // a playing frame's scroll of the tile camera
    void checkNotesVisibleInCamera();
    void checkLevelCompleted();
    void levelCompleted();
    void delaySetGameOverState();
    void flashingMissingTile();
    void setGameOverState();
    void immediatelyShowGameOver();
    void showGameOver();

    // --- the resume offer (ResumeCountdown.cpp) ---
    // Seconds after play resumes before a rewound song's music continues.
    static constexpr float RESUME_MUSIC_DELAY = 0.4f;
    // How far before the saved hit the camera goes back, seconds of travel per unit of spacing.
    static constexpr float REWIND_SECONDS = 0.3f;
    // The saved music time is this far after the hit, seconds.
    static constexpr float ONE_HIT_LEAD_SECONDS = 0.1f;
    // Offers the countdown (0.6 s after a loss); without a countdown view the run ends at once.
    void showCountDownView();
    void showVideoAdsToResumeGame();
    void continuePlaying();
    void stopCountdown();
    void animateCameraBack();
    void resetLongNoteFirstPosition();
    void addNoteMissedBack();
    void resetTargetPosition();
    void resetOnResume();
    int resumesTaken = 0; // resumed runs since the song was started, for the run report

    // --- note placement (NotePlacement.cpp) ---
    void CreateTilePrefabAndPushToPool(float pitchRatio);
    void CreateTiles(float pitchRatio);
    void generateTilesPosition();
    bool CanCreateEvent() override { return !tilesPool.empty(); }
    void computeYOfNextNotesAnd2PreviousNotes(float y, float y1, float y2) override;
    void InitilizeSimpleNote(float distance, float sample, int payload) override;
    void InitilizeLongNote(float distance, float scaleY, float sample, int payload) override;
    float extraDistanceToTile() const;
    struct LaneChoice {
        float lane;
        float y;
    };
    LaneChoice computeTheBestPossibleX(float currentY, float tileHeightForRule);
    int findTheBestX(int oldP0s) { return LaneChooser::findTheBestX(oldP0s); }
    void addNotesToTrackList(TileInfo* tile);
    void removeNotesFromTrackList(TileInfo* tile);
    void resetTile(TileInfo* tile);
    void spawnNextNote();
    // Field height of `scaledDistance` (before the offset).
    float convertDistance(float scaledDistance) const { return distanceToHeight(scaledDistance); }

    // --- touch, aiming and hits (HitJudgement.cpp) ---
    void handleTouch();
    void moveCrossHair(TouchCover* touch);
    void clearTouch();
    void ProcessControlTouch();
    TileInfo* FindObjHit(engine::Vec2 targetPos);
    // The hit band of this run's mode and tile size.
    HitBand hitBand() const { return {tileWidth, tileHeight, deltaWidthComparation, deltaHeightComparation}; }
    void onObjHit(TileInfo* ti);
    void increaseScore();
    void calculatePerfectOrBadText(float x1, float x2);
    bool shouldShakeStrong(const TileInfo* ti) const;
    void vibrate(); // on a hit, when the run started with vibration on
    // Desktop steering: an arrow key steps the crosshair one lane (holding repeats), inside the view.
    void steerWithKeys();
    KeySteering keySteering;
    // The crosshair's x, kept inside the view.
    float clampCrossHairX(float x) const;

    // --- hit feedback (HitFeedback.cpp) ---
    void spawnParticle(engine::Vec3 position, int whichParticle, bool isLoop);
    void stopLoopParticle();
    void showKeyAnimation(engine::Vec3 position, int whichKey);
    void showKeyHoldAnimation(engine::Vec3 position, int whichKey);
    void stopKeyHoldAndParticle();
    void animatePerfectText();
    void animateBadText();
    void animateMissText();

    // --- characters (Choreography.cpp) ---
    void initCharacter(const SongDataModel& s);
    engine::SkeletonAnimation* getCharacterBaseEnum(Character_Type character_Type) const;
    void animateUserCharacter(int direction);
    void animateNPCCharacter(int direction);
    void animateNPCCharacter2(int direction);
    void animateLoopUserCharacter(int direction);
    void animateLoopNPCCharacter(int direction);
    void animateLoopNPCCharacter2(int direction);
    void animateHostCharacter(int direction);
    void animateCharacter(engine::SkeletonAnimation* character, const char* animationName, const char* tag,
                          bool isLoop);
    void animateCharacter(engine::SkeletonAnimation* character, const char* animationName, const char* tag, bool isLoop,
                          float waitingTimeReturnIdle);

    // The crosshair's position in the note field.
    engine::Vec2 crossHairFieldPosition() const;
    // Tag of the host's return-to-idle step: this controller object's own.
    const std::string& ownTag() const { return object().name; }

private:
    engine::Routine setIdleCharacter(engine::SkeletonAnimation* character, const char* animationName, float wait);
    engine::Routine setIdleHostCharacter(const char* animationName);
    engine::Routine stopParticleLater(engine::ParticleSystem* ps);
    engine::Routine showGameOverLater();
    void shakeCrossHair(float duration);
    std::shared_ptr<engine::Sequence> buildJudgement(engine::Object* mover, engine::Object* image,
                                                     std::function<void()> onDone);

    std::shared_ptr<engine::Tween> crossHairShake_;
    std::shared_ptr<engine::Tween> scoreShake_;
    engine::Vec3 savedPerfectScale_, savedBadScale_, savedMissScale_, savedBadPos_;
    bool songReady_ = false;
    double heldSeconds_ = 0.0; // seconds of paused frames, summed (heldSeconds)
};
