package org.hiddenten.test;

import org.hiddenten.app.NativeGame;

/**
 * Plays the game through its library as a Java host would, with CountingHost as the
 * host activity. Usage: GameDriver LIBRARY ASSET_DIR STORE_FILE. Prints each scene
 * the game enters and, at the end, what the host counted.
 */
public final class GameDriver {
    private static final int WIDTH = 1024;
    private static final int HEIGHT = 768;
    private static String lastScene = "";

    private GameDriver() {}

    /** Runs n frames, printing each change of the running scene. */
    private static void run(int frames) {
        for (int i = 0; i < frames; i++) {
            NativeGame.step();
            String scene = NativeGame.runningScene();
            if (!scene.equals(lastScene)) {
                System.out.println("scene " + scene);
                lastScene = scene;
            }
        }
    }

    /** Taps a design point (origin bottom left) at frame pixels (y down), then lets a fade end. */
    private static void tapDesign(float x, float y) {
        NativeGame.touchBegan(x, HEIGHT - y);
        run(1);
        NativeGame.touchEnded(x, HEIGHT - y);
        run(60);
    }

    private static void backKey() {
        NativeGame.keyReleased(NativeGame.KEY_BACK);
        run(1);
    }

    public static void main(String[] args) {
        System.setProperty("hiddenten.hostClass", "org.hiddenten.test.CountingHost");
        NativeGame.load(args[0]);
        NativeGame.start(WIDTH, HEIGHT, args[1], args[2]);
        run(100);  // the play button has come to rest

        backKey();
        NativeGame.keyReleased(5);
        run(1);
        backKey();

        tapDesign(170, 227);   // play -> level select
        tapDesign(539, 112);   // return -> title
        run(100);
        tapDesign(170, 227);   // play -> level select
        tapDesign(632, 112);   // next page
        tapDesign(541, 399);   // level 7
        NativeGame.pause();
        run(30);               // in the background nothing runs
        NativeGame.resume();
        tapDesign(814.5f, 75.5f);  // home -> title
        run(100);
        tapDesign(170, 227);   // play -> level select
        tapDesign(840, 494);   // level 3
        tapDesign(814.5f, 75.5f);  // home -> title
        run(100);
        backKey();

        System.out.println(CountingHost.counts());
        System.out.println("done");
    }
}
