package org.hiddenten.test;

/** A host activity with all six methods; counts each call. */
public final class CountingHost {
    public static int isInterstitialAvailable;
    public static int showInterstitial;
    public static int showTopBanner;
    public static int showBottomBanner;
    public static int bannerEnabled;
    public static int BackButtonClicked;
    /** What isInterstitialAvailable answers. */
    public static boolean available;

    private CountingHost() {}

    public static boolean isInterstitialAvailable() {
        isInterstitialAvailable++;
        return available;
    }

    public static void showInterstitial() {
        showInterstitial++;
    }

    public static void showTopBanner() {
        showTopBanner++;
    }

    public static void showBottomBanner() {
        showBottomBanner++;
    }

    public static void bannerEnabled() {
        bannerEnabled++;
    }

    public static void BackButtonClicked() {
        BackButtonClicked++;
    }

    /** One line with every count, for the test to read. */
    public static String counts() {
        return "counts isInterstitialAvailable=" + isInterstitialAvailable
                + " showInterstitial=" + showInterstitial
                + " showTopBanner=" + showTopBanner
                + " showBottomBanner=" + showBottomBanner
                + " bannerEnabled=" + bannerEnabled
                + " BackButtonClicked=" + BackButtonClicked;
    }
}
