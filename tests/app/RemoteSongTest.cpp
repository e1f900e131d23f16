// Songs that are not built in, down the whole path a player meets: the loading screen with its
// percentages, the download from a real HTTP server on loopback serving the content tree the
// build makes, deciphering, the bundle opened from memory, and the song played to its end; a
// server that goes away mid-transfer; a bundle damaged on disk.
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/SessionHarness.hpp"
#include "app/TrailerPrefetcher.hpp"
#include "content/BundleFixtures.hpp"
#include "engine/Files.hpp"
#include "engine/Log.hpp"
#include "engine/render/Text.hpp"
#include "timeline/MusicGameController.hpp"

namespace {

using namespace std::chrono_literals;
using sessiontest::Session;
namespace fs = std::filesystem;

const fs::path CONTENT = fs::path(TAMBERLIT_BINARY_DIR) / "content";

// Serves the content tree, the bundle in slices with a short pause between them, so a download
// takes a few dozen frames and its progress can be seen rising.
class ContentServer {
public:
    explicit ContentServer(int port = 0) {
        server_.Get(R"(/(asset_bundle/korvane/(music|trailer)/[^/]+))", [this](const httplib::Request& req,
                                                                               httplib::Response& res) {
            if (req.matches[2].str() == "music")
                ++bundleRequests;
            else
                ++trailerRequests;
            std::ifstream in(CONTENT / req.matches[1].str(), std::ios::binary);
            auto body =
                std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (body->empty()) {
                res.status = 404;
                return;
            }
            res.set_content_provider(body->size(), "application/octet-stream",
                                     [body, this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (stopMidway && offset > body->size() / 3) return false;
                                         const std::size_t n = std::min<std::size_t>(length, 512 * 1024);
                                         std::this_thread::sleep_for(5ms);
                                         sink.write(body->data() + offset, n);
                                         return true;
                                     });
        });
        server_.set_keep_alive_max_count(1);
        port_ = port ? (server_.bind_to_port("127.0.0.1", port) ? port : -1) : server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(2ms);
    }
    ~ContentServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    std::atomic<int> bundleRequests{0}; // the trailers are fetched in the background besides
    std::atomic<int> trailerRequests{0};
    std::atomic<bool> stopMidway{false};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
};

class RemoteSong : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(CONTENT / "asset_bundle" / "korvane" / "music" / "asset_qx_lumarine_encrypted"))
            GTEST_SKIP() << "build the tamberlit_resources target first";
    }
    // Frames with a little real time each, so loopback transfers move between them, for at most
    // `limit` of real time: a busy machine (or a sanitizer build) moves the transfer in fewer frames.
    template <class Pred>
    static bool runReal(Session& s, Pred pred, std::chrono::seconds limit = 90s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!pred() && std::chrono::steady_clock::now() < deadline) {
            s.frame();
            std::this_thread::sleep_for(1ms);
        }
        return pred();
    }
};

TEST_F(RemoteSong, IsDownloadedWithRisingPercentagesDecipheredAndPlayedToTheEnd) {
    ContentServer server;
    const std::string base = server.baseUrl();
    Session s({{"remoteSongs", "1"}, {"contentBaseUrl", base.c_str()}, {"adsLoadDelaySeconds", "1000"}});
    std::shared_ptr<SongDataModel> row = s.menu->getLevelData(4);
    ASSERT_FALSE(row->isLocal);
    s.menu->selectedSong = row;
    s.menu->modeNormal(row);
    EXPECT_EQ(s.gc, nullptr) << "no play screen before the song is here";
    s.frame();
    EXPECT_TRUE(s.menu->loadingScreen->activeInHierarchy());
    EXPECT_EQ(s.menu->levelText->text, "Mordana");
    std::vector<std::string> shown;
    ASSERT_TRUE(runReal(s, [&] {
        const std::string now = s.menu->progressText->text;
        if (shown.empty() || shown.back() != now) shown.push_back(now);
        return s.gc != nullptr;
    }));
    EXPECT_GE(shown.size(), 4u) << "percentages rise while it downloads";
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GT(std::stoi(shown[i]), std::stoi(shown[i - 1])) << i;
    s.frame();
    EXPECT_FALSE(s.menu->loadingScreen->activeInHierarchy());
    EXPECT_TRUE(engine::Files::exists(row->localPath));
    s.bot->enabled = true;
    ASSERT_TRUE(s.runUntil([&] { return s.gc->isGameOverScreenShow(); }, 150.0f));
    EXPECT_EQ(s.c->flagGameState, GameState::LEVELCOMPLETED);
    EXPECT_EQ(s.c->score, 350 * s.c->musicGameController->playerNoteCount());
    EXPECT_GT(s.c->score, 0);
}

TEST_F(RemoteSong, AServerGoneMidTransferShowsTheRetryAndARetryAfterItIsBackPlays) {
    int port = 0;
    auto server = std::make_unique<ContentServer>();
    port = server->port();
    server->stopMidway = true;
    const std::string base = server->baseUrl();
    Session s({{"remoteSongs", "1"}, {"contentBaseUrl", base.c_str()}, {"adsLoadDelaySeconds", "1000"}});
    std::shared_ptr<SongDataModel> row = s.menu->getLevelData(2);
    s.menu->modeNormal(row);
    ASSERT_TRUE(runReal(s, [&] { return s.menu->retryDownloadBtn->activeInHierarchy(); }));
    EXPECT_EQ(s.menu->loadingStatusText->text, "Download failed. Please check your internet connection.");
    EXPECT_EQ(s.gc, nullptr);
    server.reset();
    ContentServer back(port);
    ASSERT_EQ(back.port(), port);
    s.tap(*s.menu->retryDownloadBtn);
    ASSERT_TRUE(runReal(s, [&] { return s.gc != nullptr; }));
    s.frame();
    EXPECT_FALSE(s.menu->loadingScreen->activeInHierarchy());
    s.startRun();
    s.seconds(3.0f);
    EXPECT_EQ(s.c->flagGameState, GameState::ISPLAYING);
}

// A stored bundle the game cannot use, each way it can be damaged: the loader fails on it, and the
// menu deletes it and fetches it again, once.
struct StoredDamage {
    const char* name;
    std::function<engine::Bytes(const SongDataModel&)> make; // the file under the song's name
};
void PrintTo(const StoredDamage& c, std::ostream* os) { *os << c.name; }

engine::Bytes servedBundlePlain() {
    return bundletest::decipher(
        (CONTENT / "asset_bundle" / "korvane" / "music" / "asset_qx_lumarine_encrypted").string());
}

class RemoteSongDamaged : public RemoteSong, public ::testing::WithParamInterface<StoredDamage> {};

TEST_P(RemoteSongDamaged, ABundleDamagedOnDiskIsFetchedAgainOnce) {
    ContentServer server;
    const std::string base = server.baseUrl();
    Session s({{"remoteSongs", "1"}, {"contentBaseUrl", base.c_str()}, {"adsLoadDelaySeconds", "1000"}});
    std::shared_ptr<SongDataModel> row = s.menu->getLevelData(1);
    const std::string stored = engine::Files::persistentDataPath() + "/" + row->eventID;
    ASSERT_TRUE(engine::Files::writeAllAtomic(stored, GetParam().make(*row)));
    engine::LogCapture log;
    s.menu->modeNormal(row);
    EXPECT_EQ(server.bundleRequests.load(), 0) << "a file that is there counts as downloaded";
    ASSERT_TRUE(runReal(s, [&] { return s.gc && s.c->isSongReady(); }));
    EXPECT_EQ(server.bundleRequests.load(), 1) << "fetched again once";
    EXPECT_EQ(log.count("is damaged; fetching it again"), 1);
    EXPECT_FALSE(s.gc->loadFailedPanel->activeInHierarchy());
    EXPECT_GT(s.c->musicGameController->playerNoteCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, RemoteSongDamaged,
                         ::testing::Values(
                             // A download cut short long ago, say.
                             StoredDamage{"NotABundle", [](const SongDataModel&) { return engine::Bytes(4096, 'x'); }},
                             StoredDamage{"AnMp3WithAWrongCrc",
                                          [](const SongDataModel& row) {
                                              return bundletest::encipher(bundletest::damageData(
                                                  servedBundlePlain(), row.songAssetName + ".mp3"));
                                          }},
                             StoredDamage{"AChartDeclaringATebibyte",
                                          [](const SongDataModel& row) {
                                              return bundletest::encipher(bundletest::declareSize(
                                                  servedBundlePlain(), row.songAssetName + ".chart.json",
                                                  std::uint64_t{1} << 40));
                                          }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored trailer that does not play (an older game kept any body) is fetched again when the
// player asks for it, and then plays.
TEST_F(RemoteSong, AStoredTrailerThatDoesNotPlayIsFetchedAgainOnce) {
    // First on a server that is not there, so the background fetch leaves the file alone.
    Session s({{"contentBaseUrl", "http://127.0.0.1:1/"}, {"adsLoadDelaySeconds", "1000"}});
    const std::string eventId = s.menu->getLevelData(1)->eventID;
    const std::string stored = engine::Files::persistentDataPath() + "/" + eventId + "_trailer.mp3";
    ASSERT_TRUE(engine::Files::writeAllAtomic(stored, std::string(4096, 't').data(), 4096));

    ContentServer server;
    engine::Settings::instance().set("contentBaseUrl", server.baseUrl());
    s.start();
    auto* prefetch = s.find("LevelScene/TrailerPrefetch");
    ASSERT_TRUE(prefetch);
    auto* prefetcher = prefetch->get<TrailerPrefetcher>();
    ASSERT_TRUE(runReal(s, [&] { return prefetcher->isFinished(); }));
    EXPECT_EQ(server.trailerRequests.load(), 17) << "the stored one counts as fetched";

    engine::LogCapture log;
    ASSERT_TRUE(s.tapInCell(2, "Unlocked/Trailer/PlayTrailer"));
    ASSERT_TRUE(runReal(s, [&] {
        engine::Object* pause = s.cellOf(2)->find("Unlocked/Trailer/PauseTrailer");
        return pause && pause->activeInHierarchy();
    }));
    EXPECT_EQ(server.trailerRequests.load(), 18);
    EXPECT_EQ(log.count("is damaged; fetching it again"), 1);
    EXPECT_EQ(
        engine::Files::readAll(stored),
        engine::Files::readAll((CONTENT / "asset_bundle" / "korvane" / "trailer" / "lumarine_trailer.mp3").string()));
}

} // namespace
