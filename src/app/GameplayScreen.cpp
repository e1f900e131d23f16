/*
 * Builds the object tree of one play screen under a given root and wires its controllers together.
 * Scenery, characters and crosshair hang under the tile camera, while the tiles get a root of
 * their own beside it. The parts are made first and their pointers collected, then
 * InGameController receives them all, and the UI is built last on top of the linked controllers.
 * gameplayScreenTemplate wraps the whole build in a callable, so that a screen can be made from it
 * again.
 */
#include "app/GameplayScreen.hpp"

#include <string>

#include "app/PlayScreenUi.hpp"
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

// Handed to InGameController as its tilePrefab. The art creates the arrows and tails first,
// because TileInfo only keeps references to those parts.
void buildTileTemplate(Object& tile) {
    art::TileParts parts = art::buildTile(tile);
    tile.add<engine::BoxCollider2D>();
    auto& info = tile.add<TileInfo>();
    info.arrows = parts.arrows;
    info.longTilesEffect = parts.tails;
}

// The returned struct holds plain pointers into the tree under root, so they are good only as long
// as those objects live. The song may be null as far as the host check here goes.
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

    // TileRoot is a sibling of CameraRoot, not a child: moving the camera does not carry the tiles
    // along, whereas everything created under camObj keeps its place in the view.
    Object& tileRoot = root.createChild("TileRoot");
    Object& cameraRoot = root.createChild("CameraRoot");
    Object& camObj = cameraRoot.createChild("TileCamera");
    auto& tileCamera = camObj.add<engine::Camera>();
    tileCamera.orthographicSize = GameplayScreen::TILE_CAMERA_SIZE;

    Object& stage = camObj.createChild("Stage");
    art::buildStage(stage, tileCamera);

    std::vector<Object*> lines;
    // Lanes side by side have one more edge than there are lanes, hence <= here: 4 lanes would
    // take 5 dividers, numbered 0 to 4.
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
    // The index is cast straight to Character_Type, so list[i] is the character whose enum value
    // is i. Changing the order of the enum or of this loop changes which skeleton each position
    // gives.
    for (int i = 0; i < 12; ++i) {
        Object& c = characters.createChild("Character" + std::to_string(i));
        list.push_back(art::buildCharacter(c, static_cast<Character_Type>(i)));
    }
    Object& shadow = characters.createChild("ShadowLeft");
    shadow.transform.localPosition = stage::LEFT_SPOT;
    art::buildShadow(shadow);
    // The host stands on the same spot as the left shadow. Its skeleton is passed to the
    // controller even while the object is inactive, and a null song counts as no tutorial, so the
    // host stays hidden.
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
    // The bound has to match the size of both arrays; a slot the loop did not reach would stay
    // null.
    for (int lane = 0; lane < 4; ++lane) {
        Object& p = childCamera.createChild("Particles" + std::to_string(lane));
        particles[static_cast<std::size_t>(lane)] = art::buildLaneParticles(p, lane);
        Object& k = childCamera.createChild("Key" + std::to_string(lane));
        keys[static_cast<std::size_t>(lane)] = art::buildKeyAnimator(k, lane);
    }
    Object& hold = childCamera.createChild("KeyHold");
    engine::Animator* keyHold = art::buildKeyHoldAnimator(hold);
    // Perfect and the streak counter share a parent, so switching the group off hides both
    // together. Bad and Miss stand outside it and are switched on their own.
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
    // The height is derived from CROSSHAIR_Y, so moving the crosshair moves this camera with it.
    // It hangs under root and therefore does not follow the tile camera.
    convert.transform.localPosition = {0.0f, GameplayScreen::convertCameraY(GameplayScreen::CROSSHAIR_Y), 0.0f};
    auto& convertCamera = convert.add<engine::Camera>();
    convertCamera.orthographicSize = GameplayScreen::CONVERT_CAMERA_SIZE;
    convertCamera.enabled = false; // a measuring device only: it never draws

    Object& controllerObj = root.createChild("Controller");
    // Every object assigned below already exists at this point, which is why the controller comes
    // after the parts it drives.
    auto& c = controllerObj.add<InGameController>();
    c.tileCamera = &tileCamera;
    c.childCamera = &childCamera;
    c.target = &crossHair;
    c.tileRoot = &tileRoot;
    c.tilePrefab = buildTileTemplate;
    c.lines = lines;
    c.laneMarks = laneMarks;
    c.musicGameController = &mgc;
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
    // The two controllers point at each other. Both directions are set before the UI is built,
    // since buildPlayScreenUi is given both of them.
    c.rootController = &gc;
    gc.inGameController = &c;
    gc.musicGameController = &mgc;
    s.controller = &c;

    // The play screen's UI, over everything the cameras draw.
    Object& canvasObj = root.createChild("Canvas");
    canvasObj.add<engine::Canvas>();
    buildPlayScreenUi(canvasObj, gc, c, song);
    return s;
}

// The callable shares ownership of the song, so the caller may drop its own pointer. It keeps out
// as a bare address, which must stay valid for as long as the template can run; each run
// overwrites it with the newest screen, and null means the caller does not want the pointers.
engine::Template gameplayScreenTemplate(std::shared_ptr<SongDataModel> song, GameplayScreen* out) {
    return [song, out](Object& root) {
        GameplayScreen s = buildGameplayScreen(root, song);
        if (out) *out = s;
    };
}

} // namespace app
