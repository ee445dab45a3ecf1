package org.hiddenten.app;

/**
 * The native side of Hidden Ten. Load the library once with {@link #load}, then
 * {@link #start} the game and call {@link #step} once per 60 Hz frame. Touches are in
 * frame pixels with y down, as a finger gives them; key code 6 is the back key.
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

    public static native void start(int width, int height, String assetDir, String storePath);

    public static native void step();

    public static native void touchBegan(float x, float y);

    public static native void touchMoved(float x, float y);

    public static native void touchEnded(float x, float y);

    public static native void touchCancelled(float x, float y);

    public static native void keyReleased(int code);

    /** The app goes to the background. */
    public static native void pause();

    /** The app comes back to the foreground. */
    public static native void resume();

    /** Class name of the running scene, "" before start. */
    public static native String runningScene();
}
