#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/Action.h"
#include "engine/AssetPaths.h"
#include "engine/Audio.h"
#include "engine/Backend.h"
#include "engine/EventDispatcher.h"
#include "engine/KeyValueStore.h"
#include "engine/PictureCache.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "engine/View.h"

namespace engine {

class JsonWriter;
class Scene;
class Trace;

// Runs the scenes of one game. It owns the scheduler, the actions, the event
// dispatcher, the asset paths, the picture cache, the audio and the key-value store,
// all over one backend, and writes to the trace its host hands it. Several directors
// may live in one process (tests, a host that starts the game again), each with its
// own scenes and seeds.
//
// A node belongs to the director of its tree: the one that was in effect on its thread
// when it was built (see Use), or, for a node built with none, the director of the
// tree it is added to. Its timers, actions and listeners live in that director.
//
// Frame order: apply a pending scene change, dispatch queued input, run timers then
// actions then particles (unless paused), draw.
class Director {
public:
    explicit Director(Backend& backend);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // The director in effect on the calling thread, as a graphics context is current:
    // the one running a frame or made current by a Use; else the first made on this
    // thread while none was in effect, until it goes. Null when there is none. Nodes
    // built now belong to it, and the log writes to its trace.
    static Director* current();
    // Makes a director current on this thread for its scope, then restores the one
    // before. A host wraps every call into the game that does not go through the
    // director's own frame (launch, background, foreground) in one.
    class Use {
    public:
        explicit Use(Director& director);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Director* previous_;
    };
    // True while `director` has not been destroyed (a node that outlives its director
    // has nothing left to remove itself from). The registry of live directors stays:
    // a node belongs to whoever holds its unique_ptr (a scene tree, or code that built
    // it and has not added it yet, such as a scene made for a game that then ended),
    // so ownership alone can't keep every node inside its director's life; the lock is
    // there because games live side by side on several threads.
    static bool alive(const Director* director);

    Backend& backend() { return backend_; }
    Scheduler& scheduler() { return scheduler_; }
    ActionRunner& actions() { return actions_; }
    EventDispatcher& dispatcher() { return dispatcher_; }
    AssetPaths& assets() { return assets_; }
    PictureCache& pictures() { return pictures_; }
    // Glyphs of a font a scene about to come will show in labels (`glyphs`, UTF-8),
    // rendered ahead into the backend's glyph cache at the frame's pixels per design
    // unit, a few a frame from the next one on (while the font's file is not there
    // yet, it waits for it), so the frame that builds those labels renders no glyph
    // for the first time. What the labels show is the same either way.
    void renderGlyphsAhead(const std::string& fontFile, int size, const std::string& glyphs);
    static constexpr int kGlyphsAheadPerFrame = 2;
    Audio& audio() { return audio_; }
    KeyValueStore& store() { return store_; }

    // --- trace ------------------------------------------------------------------------
    // The host's trace (null: none); it outlives the director or is handed back first.
    void setTrace(Trace* trace) { trace_ = trace; }
    Trace* trace() const { return trace_; }
    bool tracing() const;
    // Writes one event at this director's time when a trace is open.
    void traceEvent(const char* event, const std::function<void(JsonWriter&)>& fields);
    // The "state" line of the running scene, to the trace.
    void traceState();
    // True the first time `key` comes up for this director: a broken file that every
    // node using it would otherwise report again is reported once per game.
    bool firstReport(const std::string& key) { return reported_.insert(key).second; }

    // --- view -------------------------------------------------------------------
    View* view() { return view_ ? &*view_ : nullptr; }
    void setView(const std::string& name);  // creates the view over the backend's frame
    // The colour, depth and stencil sizes the game asks of the drawing surface; the
    // host reads them when it makes that surface.
    void setNextSurfaceAttributes(const SurfaceAttributes& a) { nextSurface_ = a; }
    const SurfaceAttributes& nextSurfaceAttributes() const { return nextSurface_; }
    void setFrameSize(Size frame);  // window resized: scenes built later see it
    // The host's choice of picture shape (View.h), for the view now and any made later.
    void setPictureShape(PictureShape shape);
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // Window pixels (y down) -> world (design, y up) for the running scene.
    Vec2 windowToWorld(Vec2 window) const;
    // World -> window pixels: the running scene's content size fitted to the frame
    // with borders, y flipped. windowToWorld is its inverse.
    Affine worldToWindow() const;
    Vec2 worldToWindow(Vec2 world) const { return worldToWindow().apply(world); }
    // Device pixels per design unit (the square root of worldToWindow's area scale):
    // picks the picture set (PictureCache).
    float devicePixelsPerUnit() const;

    // --- scenes -----------------------------------------------------------------
    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the next frame; with fadeSeconds > 0 fades out to black over
    // the first half and in over the second. The last request of a frame wins. From
    // the request on, the running scene takes no input and runs no timers; its actions
    // and particles go on while it is drawn (up to the middle of the fade).
    void replaceScene(std::unique_ptr<Scene> scene, double fadeSeconds = 0);
    Scene* runningScene() const;  // the incoming scene once a transition has begun
    bool inTransition() const;
    double transitionProgress() const;  // 0..1 while in transition

    // --- pause and frame loop -------------------------------------------------------
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }

    // --- frames -------------------------------------------------------------------
    // A touch or a key release as a platform gives it, for the next frame: the
    // director's one input call, where platform input becomes touch phases. Other
    // events (background, resize, quit) are the host's and are left alone.
    void queueInput(const InputEvent& event);
    void frame(Micros dt);
    // A frame without its drawing: the same state and trace as frame(dt), nothing
    // presented. A host catching up several steps after a slow frame draws only the last.
    void step(Micros dt);
    // Draws the running scene as it stands, running nothing: a host shows the paused
    // game behind something of its own (the browser's portrait overlay).
    void draw();
    Micros time() const { return time_; }  // total dt of frames run, paused or not

    // --- randomness -----------------------------------------------------------------
    // Seeds for particle effects, one per effect in order of creation, starting afresh
    // with each director: effects differ from one another, and two runs in one process
    // (tests, benchmarks, a host that restarts the game) repeat exactly.
    std::uint32_t nextParticleSeed() { return 0x9E3779B9u * ++particleSeeds_; }
    std::uint64_t frameCount() const { return frames_; }

private:
    void applyPendingScene();
    void endOutgoing();  // stops and releases the outgoing scene of a fade, if any
    void updateNodes(Node* node, Micros dt);
    void startScene(Scene* scene);
    void renderSomeGlyphsAhead();
    Size frameSize() const;

    Backend& backend_;
    Scheduler scheduler_;
    ActionRunner actions_;
    EventDispatcher dispatcher_;
    AssetPaths assets_;
    PictureCache pictures_;
    Audio audio_;
    KeyValueStore store_;
    std::optional<View> view_;
    PictureShape pictureShape_ = PictureShape::Stretch;
    // The sides last shown in the bars, held so a scene change does not unload them.
    std::shared_ptr<const Picture> shownSides_;
    SurfaceAttributes nextSurface_{};
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> outgoing_;
    std::unique_ptr<Scene> pending_;
    double pendingFade_ = 0;
    bool hasPending_ = false;
    Micros transitionLength_ = 0;
    Micros transitionElapsed_ = 0;
    bool paused_ = false;
    bool animating_ = true;
    std::deque<InputEvent> input_;  // touches and key releases only
    Micros time_ = 0;
    std::uint64_t frames_ = 0;
    std::uint32_t particleSeeds_ = 0;
    Trace* trace_ = nullptr;
    std::set<std::string> reported_;
    struct GlyphsAhead {
        std::string fontFile;
        int size = 0;
        std::string glyphs;
        std::size_t next = 0;  // byte offset of the first glyph not rendered yet
    };
    std::deque<GlyphsAhead> glyphsAhead_;
};

}  // namespace engine
