package org.hiddenten.app;

/**
 * The default host activity for a desktop Java VM: there are no advertisements here,
 * so each request is only noted on standard output. A phone's host replaces it.
 */
public final class AppActivity {
    private AppActivity() {}

    public static boolean isInterstitialAvailable() {
        return false;
    }

    public static void showInterstitial() {
        System.out.println("[host] showInterstitial");
    }

    public static void showTopBanner() {
        System.out.println("[host] showTopBanner");
    }

    public static void showBottomBanner() {
        System.out.println("[host] showBottomBanner");
    }

    public static void bannerEnabled() {
        System.out.println("[host] bannerEnabled");
    }

    public static void BackButtonClicked() {
        System.out.println("[host] BackButtonClicked");
    }
}
