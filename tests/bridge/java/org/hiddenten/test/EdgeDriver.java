package org.hiddenten.test;

import org.hiddenten.app.NativeGame;

/**
 * The Java host's entry points given what a careless host gives them. Usage:
 * EdgeDriver LIBRARY ASSET_DIR STORE_FILE. Prints what each start answered and each
 * scene the game enters: 200,000 touches before start; start with null arguments and
 * with a missing asset folder, then as it should be; touches at NaN and infinity,
 * then a tap on the play button.
 */
public final class EdgeDriver {
    private static final int WIDTH = 1024;
    private static final int HEIGHT = 768;

    private EdgeDriver() {}

    private static void run(int frames) {
        for (int i = 0; i < frames; i++) NativeGame.step();
    }

    public static void main(String[] args) {
        System.setProperty("hiddenten.hostClass", "org.hiddenten.test.CountingHost");
        NativeGame.load(args[0]);
        for (int i = 0; i < 200_000; i++) NativeGame.touchBegan(10, 10);
        System.out.println("start null " + NativeGame.start(WIDTH, HEIGHT, null, null));
        System.out.println("start missing " + NativeGame.start(WIDTH, HEIGHT, args[1] + "/no-such-folder", args[2]));
        System.out.println("start " + NativeGame.start(WIDTH, HEIGHT, args[1], args[2]));
        System.out.println("start again " + NativeGame.start(WIDTH, HEIGHT, args[1], args[2]));
        run(100);  // the play button has come to rest
        NativeGame.touchBegan(Float.NaN, 300);
        NativeGame.touchMoved(Float.POSITIVE_INFINITY, Float.NEGATIVE_INFINITY);
        NativeGame.touchEnded(Float.NaN, Float.NaN);
        run(60);
        System.out.println("scene " + NativeGame.runningScene());
        NativeGame.touchBegan(170, HEIGHT - 227);  // play -> level select
        run(1);
        NativeGame.touchEnded(170, HEIGHT - 227);
        run(60);
        System.out.println("scene " + NativeGame.runningScene());
        System.out.println("done");
    }
}
