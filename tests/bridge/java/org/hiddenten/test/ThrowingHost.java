package org.hiddenten.test;

/** A host activity whose methods throw on their first call and count from then on. */
public final class ThrowingHost {
    public static int showInterstitial;
    public static int isInterstitialAvailable;

    private ThrowingHost() {}

    public static void showInterstitial() {
        if (showInterstitial++ == 0) {
            throw new IllegalStateException("ad view not ready");
        }
    }

    public static boolean isInterstitialAvailable() {
        if (isInterstitialAvailable++ == 0) {
            throw new IllegalStateException("ad loader not ready");
        }
        return true;
    }
}
