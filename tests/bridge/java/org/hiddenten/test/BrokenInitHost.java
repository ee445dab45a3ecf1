package org.hiddenten.test;

/** A host activity whose static initialiser throws, as one missing its ad library would. */
public final class BrokenInitHost {
    static {
        loadAdLibrary();
    }

    private BrokenInitHost() {}

    private static void loadAdLibrary() {
        throw new IllegalStateException("ad library missing");
    }

    public static void showInterstitial() {}

    public static boolean isInterstitialAvailable() {
        return true;
    }
}
