// The headless backend's record of audio calls, which tests read: it keeps the latest
// calls and stays bounded however long a run goes (a phone host on this backend paused
// and resumed two million times grew by 600 MB before).
#include <gtest/gtest.h>

#include "engine/HeadlessBackend.h"

namespace {

TEST(HeadlessAudio, TheLogKeepsTheLatestCallsAndStaysBounded) {
    engine::HeadlessBackend backend;
    constexpr std::size_t limit = engine::HeadlessBackend::kAudioLogLimit;
    for (std::size_t i = 0; i < 10 * limit; ++i) {
        backend.pauseMusic();
        backend.resumeMusic();
        ASSERT_LE(backend.audioLog().size(), limit);
    }
    backend.playEffect("sounds/Button Tap.wav", 1, 0, 1);
    const auto& log = backend.audioLog();
    EXPECT_GE(log.size(), limit / 2);
    EXPECT_EQ(log.back().op, "playEffect");
    EXPECT_EQ(log.back().file, "Button Tap.wav");
    EXPECT_EQ(log[log.size() - 2].op, "resumeMusic");
    EXPECT_EQ(log[log.size() - 3].op, "pauseMusic");
    backend.clearAudioLog();
    EXPECT_TRUE(backend.audioLog().empty());
}

}  // namespace
