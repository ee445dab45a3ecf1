package org.hiddenten.app;

/**
 * The native side of Hidden Ten. Load the library once with {@link #load}, then
 * {@link #start} the game and call {@link #step} once per 60 Hz frame. Touches are in
 * frame pixels with y down, as a finger gives them; key code 6 is the back key.
 *
 * <p>Threads: every method may be called from any thread. The game itself runs only
 * inside {@link #start} and {@link #step}, one call at a time; a phone host calls
 * {@code step} from its drawing thread. The input methods ({@code touch*},
 * {@link #keyReleased}) and {@link #pause} and {@link #resume} only queue what they
 * are given and return at once, so the UI thread can call them while a frame runs;
 * what they queue takes effect at the start of the next {@code step}, in the order
 * given. {@link #start} brings the game up once: later calls, from any thread, are
 * ignored; input before it is counted and ignored too (one log line, and the count
 * when it starts). A touch at no finite position (NaN, infinity) is dropped, or
 * cancels the touch when it ends one. {@link #runningScene} waits for a frame
 * under way to end. The host activity's static methods are called on the thread that
 * runs {@code step}, during the frame; from inside them, call only the input methods,
 * {@code pause}, {@code resume} and {@code runningScene}.
 */
public final class NativeGame {
    /** Key code of the device's back key. */
    public static final int KEY_BACK = 6;

    private NativeGame() {}

    /**
     * Loads the library from its file. The host activity class whose static methods the
     * game calls is org/hiddenten/app/AppActivity unless the system property
     * "hiddenten.hostClass" names another (dots or slashes).
     */
    public static void load(String libraryPath) {
        System.load(libraryPath);
        String host = System.getProperty("hiddenten.hostClass");
        if (host != null && !host.isEmpty()) {
            setHostClass(host.replace('.', '/'));
        }
    }

    /** The host activity class, slash-separated. */
    public static native void setHostClass(String className);

    /**
     * Brings the game up on a frame of width x height pixels with the asset folder and
     * the store file given. Returns whether the game runs: false, with a log line, for
     * arguments it can't start with (a size beyond the largest frame, a null or missing
     * asset folder, a null store path), and a later call may then start it.
     */
    public static native boolean start(int width, int height, String assetDir, String storePath);

    public static native void step();

    public static native void touchBegan(float x, float y);

    public static native void touchMoved(float x, float y);

    public static native void touchEnded(float x, float y);

    public static native void touchCancelled(float x, float y);

    public static native void keyReleased(int code);

    /** The app goes to the background (at the next step). */
    public static native void pause();

    /** The app comes back to the foreground (at the next step). */
    public static native void resume();

    /** Class name of the running scene, "" before start. */
    public static native String runningScene();
}
