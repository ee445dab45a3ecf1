/*
 * Checks the layer a level scene builds, before and shortly after its first frames, driving it
 * through LevelPlay or a bare HeadlessRun. The layout test turns a level's content row into a list
 * of expected nodes and walks it in step with the layer's children, so a node that is missing,
 * extra or out of order fails. The other tests cover the stretch on wide screens, the thumbnails'
 * timed entry, the starting state, the effect of the MUSIC switch and the traced state.
 */
#include <cmath>

#include "LevelPlay.h"
#include "engine/Trace.h"

namespace {

// One row per child node. The position is in the 1024 x 768 design space and is scaled to the
// visible size only when the rows are compared.
struct Expected {
    std::string name;
    std::string picture;  // or the label's text
    float x, y;           // design position
    int z;
};

// The layer's children right after construction, in drawing order.
std::vector<Expected> constructedNodes(const LevelContent& row) {
    // The rows are matched by index, so their order is part of the check. The z values never fall
    // down the list: 0 for the picture, panel, labels and eye, then 2 for the buttons and 3 for
    // the thumbnails.
    std::vector<Expected> out;
    out.push_back({"backgroundSprite", row.backgroundPicture, 512, 384, 0});
    for (int k = 0; k < 10; ++k)
        out.push_back({"objectSprites[" + std::to_string(k) + "]", row.objects[k].objectPicture, row.objects[k].designX,
                       row.objects[k].designY, 0});
    out.push_back({"panelFrame", "pnl_frame.png", 512, 57.537342f, 0});
    out.push_back({"timerLabel", "01:00", 947, 24, 0});
    out.push_back({"scoreLabel", "0", 818, 24, 0});
    out.push_back({"hintEyeIdle", "hint_16.png", 76.717323f, 55.540611f, 0});
    out.push_back({"hintEyeOpen", "hint_01.png", 76.717323f, 55.540611f, 0});
    out.push_back({"hintEyeBack", "hint_16.png", 76.717323f, 55.540611f, 0});
    out.push_back({"hintEyeFrames", "hint_01.png", 76.717323f, 55.540611f, 0});
    out.push_back({"homeButton", "home_btn.png", 814.511841f, 75.50779f, 2});
    out.push_back({"pauseButton", "pause_btn.png", 892.391968f, 75.50779f, 2});
    out.push_back({"soundButton", "sound_on_btn.png", 970.272034f, 75.50779f, 2});
    const float slots[5] = {233, 343, 453, 562, 673};
    // Both groups share the five slots through k % 5, so thumbnails 2 and 7 both get x 453. At y
    // -200 they wait below the screen's bottom edge.
    for (int k = 0; k < 10; ++k)
        out.push_back({"thumbSprites[" + std::to_string(k) + "]", row.objects[k].thumbPicture, slots[k % 5], -200, 3});
    return out;
}

// The casts try the picture first and then the text. A node that is neither gives "?", which
// matches no expected row and so shows up as a failure.
std::string contentOf(const engine::Node* node) {
    if (auto* s = dynamic_cast<const engine::Sprite*>(node)) return s->picture();
    if (auto* l = dynamic_cast<const engine::Label*>(node)) return l->text();
    return "?";
}

}  // namespace

class LevelSceneLayout : public testing::TestWithParam<std::tuple<int, engine::Size>> {};

TEST_P(LevelSceneLayout, EveryNodeStandsAtItsDesignPlaceScaleAndZInDrawingOrder) {
    const auto [level, frame] = GetParam();
    LevelPlay play(level, frame);
    LevelLayer& layer = play.layer();
    const engine::Size vs = play.run.director().visibleSize();
    // Each frame size in the suite must give a visible height of 768; the y scale of 1 and the
    // unscaled y positions below rest on it.
    ASSERT_EQ(vs.height, 768);
    const float sx = vs.width / 1024.0f;
    EXPECT_EQ(layer.designScaleX, sx);
    EXPECT_EQ(layer.designScaleY, 1.0f);
    EXPECT_EQ(play.sceneName(), "LevelScreen_" + std::to_string(level));

    const std::vector<Expected> expected = constructedNodes(levelContent(level));
    const auto& nodes = layer.childrenInDrawOrder();
    // Fatal on purpose: the loop indexes expected by the node count and would read past its end if
    // the layer had more children.
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Expected& e = expected[i];
        const engine::Node* n = nodes[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(n->name(), e.name);
        EXPECT_EQ(contentOf(n), e.picture);
        // The background goes to the centre of the visible area, while the other nodes have x
        // stretched and y kept. At 1366 wide, the timer label's 947 becomes about 1263.3.
        const engine::Vec2 at = e.name == "backgroundSprite" ? engine::Vec2{vs.width / 2, vs.height / 2}
                                                             : engine::Vec2{vs.width / 1024.0f * e.x, e.y};
        EXPECT_EQ(n->position(), at);
        EXPECT_EQ(n->zOrder(), e.z);
        // This sprite starts at scale 0 on both axes, so it is left out of the scale check;
        // StartsWithFreshStateLabelsAReadyEyeAndNoPopup covers it.
        if (e.name != "hintEyeBack") {
            EXPECT_EQ(n->scaleX(), sx);
            EXPECT_EQ(n->scaleY(), 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelSceneLayout,
                         testing::Values(std::tuple{1, engine::Size{1024, 768}}, std::tuple{1, engine::Size{1366, 768}},
                                         std::tuple{10, engine::Size{1366, 768}},
                                         std::tuple{7, engine::Size{1920, 1080}}));

TEST(LevelScene, WideScreenStretchesXOnly) {
    LevelPlay play(1, {1366, 768});
    LevelLayer& layer = play.layer();
    const engine::Vec2 p = layer.objectSprites[0]->position();
    // The design x of 293 lands at about 390.9, while y stays at 194.
    EXPECT_FLOAT_EQ(p.x, 1366.0f / 1024.0f * 293);
    EXPECT_EQ(p.y, 194);
    const engine::Rect bg = layer.backgroundSprite->boundingBox();
    EXPECT_FLOAT_EQ(bg.width, 1366);
    EXPECT_FLOAT_EQ(bg.height, 768);
}

TEST(LevelScene, FirstGroupThumbnailsSettleInTheirOrderWhileTheSecondGroupWaits) {
    LevelPlay play;
    LevelLayer& layer = play.layer();
    const float slots[5] = {233, 343, 453, 562, 673};
    // Holds, for each thumbnail, the frame after the last one in which it was away from its slot.
    // Merely passing through the slot does not count as settling, because any later frame away
    // from it moves the number on.
    int settled[5] = {};
    // 150 frames leave room after the last expected arrival at 132; a thumbnail still away at the
    // end would record 151.
    for (int frame = 1; frame <= 150; ++frame) {
        play.run.frames(1);
        for (int k = 0; k < 5; ++k)
            if (layer.thumbSprites[k]->position() != engine::Vec2{slots[k], 52}) settled[k] = frame + 1;
        for (int k = 5; k < 10; ++k) ASSERT_EQ(layer.thumbSprites[k]->position().y, -200) << k;
    }
    // 1, 1.3, 1.6, 1.9 and 2.2 seconds of 60 Hz frames.
    EXPECT_EQ(std::vector<int>(settled, settled + 5), (std::vector<int>{60, 78, 96, 114, 132}));
    EXPECT_EQ(layer.thumbSprites[0]->position().x, 233);
}

TEST(LevelScene, StartsWithFreshStateLabelsAReadyEyeAndNoPopup) {
    LevelPlay play;
    LevelLayer& l = play.layer();
    EXPECT_EQ(l.groupFound, 0);
    EXPECT_EQ(l.foundTotal, 0);
    EXPECT_EQ(l.secondsLeft, 60);
    EXPECT_EQ(l.score, 0);
    // 100 marks an object not yet found; finding it turns its entry into 101.
    for (int s : l.objectState) EXPECT_EQ(s, 100);
    EXPECT_EQ(l.timerLabel->text(), "01:00");
    EXPECT_EQ(l.scoreLabel->text(), "0");
    EXPECT_EQ(l.timerLabel->color(), (engine::Color{255, 255, 255}));
    EXPECT_TRUE(l.isScheduled("Timer"));

    EXPECT_TRUE(l.hintEyeIdle->visible());
    EXPECT_FALSE(l.hintEyeOpen->visible());
    EXPECT_FALSE(l.hintEyeFrames->visible());
    // Visible but scaled to nothing, so it takes no room on the screen until something scales it
    // up.
    EXPECT_TRUE(l.hintEyeBack->visible());
    EXPECT_EQ(l.hintEyeBack->scaleX(), 0);
    EXPECT_EQ(l.hintEyeBack->scaleY(), 0);

    // These pointers double as the sign that no popup is open: they are null until one is built.
    EXPECT_EQ(l.popupBackground, nullptr);
    EXPECT_EQ(l.popupTitle, nullptr);
    EXPECT_EQ(l.pauseTitle, nullptr);
    EXPECT_EQ(l.popupMenu, nullptr);
    EXPECT_EQ(l.continueItem, nullptr);
    EXPECT_EQ(l.popupFirstItem, nullptr);
    EXPECT_EQ(l.popupSecondItem, nullptr);
    EXPECT_EQ(l.scorePopLabel, nullptr);
    EXPECT_EQ(l.minusPopLabel, nullptr);
}

TEST(LevelScene, SoundSwitchDecidesTheSoundButtonAndMusicAtConstruction) {
    struct Case {
        int music;
        const char* picture;
        std::vector<std::string> audio;
    };
    const Case cases[] = {
        {1, "sound_on_btn.png", {"resumeAllEffects", "resumeMusic"}},
        {0, "sound_off_btn.png", {"stopAllEffects", "stopMusic"}},
    };
    for (const Case& c : cases) {
        HeadlessRun run;
        // The switch has to be set before createLevelScene, since the button picture and the audio
        // calls are settled while the layer is built.
        MUSIC = c.music;
        run.backend().clearAudioLog();  // the launch's own: the title's music
        run.director().runWithScene(createLevelScene(4));
        auto* layer = run.director().runningScene()->layerAs<LevelLayer>();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->soundButton->picture(), c.picture);
        std::vector<std::string> audio;
        for (const auto& call : run.backend().audioLog()) audio.push_back(call.op);
        // Whole lists are compared, so an extra call or a swapped order fails as well as a missing
        // one.
        EXPECT_EQ(audio, c.audio) << "MUSIC " << c.music;
        // MUSIC is a global that outlives the run, so it is put back for the tests that follow.
        MUSIC = 1;
    }
}

TEST(LevelScene, TraceStateCarriesTheLayerMembers) {
    LevelPlay play(2);
    play.layer().score = -15;
    play.layer().objectState[3] = 101;
    engine::JsonWriter json;
    // traceState writes only the members; the caller opens and closes the object around them.
    json.beginObject();
    play.layer().traceState(json);
    json.endObject();
    EXPECT_EQ(json.str(),
              "{\"touchListenerPaused\":false,\"score\":-15,\"secondsLeft\":60,\"groupFound\":0,"
              "\"foundTotal\":0,\"objectState\":[100,100,100,101,100,100,100,100,100,100]}");
}
