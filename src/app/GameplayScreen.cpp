#include "app/GameplayScreen.hpp"

#include <string>

#include "app/art/GameplayArt.hpp"
#include "catalogue/SongDataModel.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/BoxCollider2D.hpp"
#include "engine/anim/ParticleSystem.hpp"
#include "engine/anim/SkeletonAnimation.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Text.hpp"
#include "engine/timeline/MusicPlayer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UIImage.hpp"
#include "gameplay/InGameController.hpp"
#include "gameplay/StageNames.hpp"
#include "gameplay/TileInfo.hpp"
#include "screens/GameController.hpp"
#include "timeline/MusicGameController.hpp"

namespace app {

using engine::Object;
using engine::Vec2;
using engine::Vec3;

void buildTileTemplate(Object& tile) {
    art::TileParts parts = art::buildTile(tile);
    tile.add<engine::BoxCollider2D>();
    auto& info = tile.add<TileInfo>();
    info.arrows = parts.arrows;
    info.longTilesEffect = parts.tails;
}

namespace {

engine::Text& uiText(Object& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize,
                     engine::TextAlign align) {
    Object& o = parent.createChild(name);
    auto& rt = o.add<engine::RectTransform>(size);
    rt.setAnchor(anchor);
    o.transform.localPosition = {pos.x, pos.y, 0.0f};
    auto& t = o.add<engine::Text>("", fontSize, engine::Color::rgb(0xffffff));
    t.alignment = align;
    t.bold = true;
    t.outlineWidth = 3.0f;
    return t;
}

} // namespace

GameplayScreen buildGameplayScreen(Object& root, std::shared_ptr<SongDataModel> song) {
    GameplayScreen s;
    s.root = &root;
    auto& gc = root.add<GameController>();
    gc.setLevelData(song);
    s.gameController = &gc;

    // The music first: its start (which finds its source and player) runs before the controller's.
    Object& music = root.createChild("Music");
    music.add<engine::AudioSource>();
    music.add<engine::MusicPlayer>();
    auto& mgc = music.add<MusicGameController>();
    s.music = &mgc;

    Object& tileRoot = root.createChild("TileRoot");
    Object& cameraRoot = root.createChild("CameraRoot");
    Object& camObj = cameraRoot.createChild("TileCamera");
    auto& tileCamera = camObj.add<engine::Camera>();
    tileCamera.orthographicSize = GameplayScreen::TILE_CAMERA_SIZE;

    Object& stage = camObj.createChild("Stage");
    art::buildStage(stage, tileCamera);

    std::vector<Object*> lines;
    for (int i = 0; i <= stage::LANES; ++i) {
        Object& line = camObj.createChild("Line" + std::to_string(i));
        art::buildLaneDivider(line);
        lines.push_back(&line);
    }
    std::array<Object*, stage::LANES> laneMarks{};
    for (int lane = 0; lane < stage::LANES; ++lane) {
        Object& marks = camObj.createChild("Lane" + std::to_string(lane));
        art::buildLaneMarks(marks, lane);
        laneMarks[static_cast<std::size_t>(lane)] = &marks;
    }

    Object& characters = camObj.createChild("Characters");
    std::vector<engine::SkeletonAnimation*> list;
    for (int i = 0; i < 12; ++i) {
        Object& c = characters.createChild("Character" + std::to_string(i));
        list.push_back(art::buildCharacter(c, static_cast<Character_Type>(i)));
    }
    Object& shadow = characters.createChild("ShadowLeft");
    shadow.transform.localPosition = stage::LEFT_SPOT;
    art::buildShadow(shadow);
    Object& host = characters.createChild("Host");
    host.transform.localPosition = stage::LEFT_SPOT;
    engine::SkeletonAnimation* hostSkeleton = art::buildHost(host);
    // The host stays where the template puts it and is shown only in the tutorial.
    host.setActive(song && song->isTutorial());

    Object& crossHair = camObj.createChild("CrossHair");
    crossHair.transform.localPosition = {0.0f, GameplayScreen::CROSSHAIR_Y, 0.0f};
    art::buildCrosshair(crossHair);

    Object& childCamera = camObj.createChild("ChildCamera");
    std::array<engine::ParticleSystem*, 4> particles{};
    std::array<engine::Animator*, 4> keys{};
    for (int lane = 0; lane < 4; ++lane) {
        Object& p = childCamera.createChild("Particles" + std::to_string(lane));
        particles[static_cast<std::size_t>(lane)] = art::buildLaneParticles(p, lane);
        Object& k = childCamera.createChild("Key" + std::to_string(lane));
        keys[static_cast<std::size_t>(lane)] = art::buildKeyAnimator(k, lane);
    }
    Object& hold = childCamera.createChild("KeyHold");
    engine::Animator* keyHold = art::buildKeyHoldAnimator(hold);
    Object& perfectParent = childCamera.createChild("PerfectGroup");
    Object& perfect = perfectParent.createChild("Perfect");
    art::buildJudgement(perfect, art::Judgement::Perfect);
    Object& streak = perfectParent.createChild("Streak");
    streak.transform.localPosition = {0.0f, -0.8f, 0.0f};
    engine::Text* streakText = art::buildStreakCounter(streak);
    Object& bad = childCamera.createChild("Bad");
    art::buildJudgement(bad, art::Judgement::Bad);
    Object& miss = childCamera.createChild("Miss");
    art::buildJudgement(miss, art::Judgement::Miss);

    Object& convert = root.createChild("ConvertCamera");
    convert.transform.localPosition = {0.0f, GameplayScreen::convertCameraY(GameplayScreen::CROSSHAIR_Y), 0.0f};
    auto& convertCamera = convert.add<engine::Camera>();
    convertCamera.orthographicSize = GameplayScreen::CONVERT_CAMERA_SIZE;
    convertCamera.enabled = false; // a measuring device only: it never draws

    // Heads-up display.
    Object& canvasObj = root.createChild("Canvas");
    canvasObj.add<engine::Canvas>();
    engine::Text& scoreText =
        uiText(canvasObj, "Score", {0.5f, 1.0f}, {0.0f, -110.0f}, {900.0f, 120.0f}, 84.0f, engine::TextAlign::Center);
    scoreText.text = "0";
    engine::Text& notes =
        uiText(canvasObj, "Notes", {0.0f, 1.0f}, {230.0f, -60.0f}, {400.0f, 70.0f}, 44.0f, engine::TextAlign::Left);
    engine::Text& lives =
        uiText(canvasObj, "Lives", {1.0f, 1.0f}, {-150.0f, -150.0f}, {260.0f, 60.0f}, 40.0f, engine::TextAlign::Right);
    std::array<Object*, 3> hearts{};
    for (int i = 0; i < 3; ++i) {
        Object& h = canvasObj.createChild("Heart" + std::to_string(i));
        auto& rt = h.add<engine::RectTransform>(Vec2{70.0f, 64.0f});
        rt.setAnchor({1.0f, 1.0f});
        h.transform.localPosition = {-230.0f + 80.0f * static_cast<float>(i), -60.0f, 0.0f};
        h.add<engine::UIImage>(engine::Color::rgb(0xff4d6d), engine::ShapeKind::Heart);
        hearts[static_cast<std::size_t>(i)] = &h;
    }
    engine::Text& banner =
        uiText(canvasObj, "Banner", {0.5f, 0.5f}, {0.0f, 200.0f}, {1000.0f, 200.0f}, 110.0f, engine::TextAlign::Center);
    gc.statNotePressed = &notes;
    gc.statNoteMissed = &lives;
    gc.starLives = hearts;
    gc.banner = &banner;

    Object& controllerObj = root.createChild("Controller");
    auto& c = controllerObj.add<InGameController>();
    c.tileCamera = &tileCamera;
    c.childCamera = &childCamera;
    c.target = &crossHair;
    c.tileRoot = &tileRoot;
    c.tilePrefab = buildTileTemplate;
    c.lines = lines;
    c.laneMarks = laneMarks;
    c.musicGameController = &mgc;
    c.scoreText = &scoreText;
    c.textCountPerfect = streakText;
    c.listCharacters = list;
    c.hostChar = hostSkeleton;
    c.shadowLeft = &shadow;
    c.particleNotes = particles;
    c.keyAnimation = keys;
    c.keyHold = keyHold;
    c.perfectParent = &perfectParent;
    c.textPerfect = &perfect;
    c.textBad = &bad;
    c.textMiss = &miss;
    c.cameraConvertPoint = &convertCamera;
    c.rootController = &gc;
    gc.inGameController = &c;
    s.controller = &c;
    return s;
}

engine::Template gameplayScreenTemplate(std::shared_ptr<SongDataModel> song, GameplayScreen* out) {
    return [song, out](Object& root) {
        GameplayScreen s = buildGameplayScreen(root, song);
        if (out) *out = s;
    };
}

} // namespace app
