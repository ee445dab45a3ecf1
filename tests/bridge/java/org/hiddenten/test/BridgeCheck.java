package org.hiddenten.test;

/**
 * Calls the bridge's operations from a real VM. Usage: BridgeCheck LIBRARY SCENARIO.
 * Prints what the operations answered and what the host classes counted; the native
 * log goes to standard error.
 */
public final class BridgeCheck {
    private BridgeCheck() {}

    static native void setHostClass(String className);

    static native boolean isFullPageAdAvailable();

    static native void showFullScreenAd();

    static native void showTopBanner();

    static native void showBottomBanner();

    static native void showSmallBanner();

    static native void backButtonClicked();

    static native void callAll(int rounds);

    /** Keeps the native log off standard error. */
    static native void quiet();

    private static void callEachOnce() {
        System.out.println("answer=" + isFullPageAdAvailable());
        showFullScreenAd();
        showTopBanner();
        showBottomBanner();
        showSmallBanner();
        backButtonClicked();
    }

    public static void main(String[] args) {
        System.load(args[0]);
        String scenario = args[1];
        switch (scenario) {
            case "counting" -> {
                setHostClass("org/hiddenten/test/CountingHost");
                callEachOnce();
                System.out.println(CountingHost.counts());
            }
            case "available-true", "available-false" -> {
                setHostClass("org/hiddenten/test/CountingHost");
                CountingHost.available = scenario.equals("available-true");
                System.out.println("answer=" + isFullPageAdAvailable());
            }
            case "empty" -> {
                setHostClass("org/hiddenten/test/EmptyHost");
                callEachOnce();
                System.out.println("touched=" + EmptyHost.touched);
            }
            case "missing-class" -> {
                setHostClass("org/hiddenten/test/NoSuchHost");
                callEachOnce();
            }
            case "broken-class" -> {
                setHostClass("org/hiddenten/test/BrokenInitHost");
                callEachOnce();
            }
            case "throwing" -> {
                setHostClass("org/hiddenten/test/ThrowingHost");
                showFullScreenAd();
                System.out.println("after first showInterstitial");
                showFullScreenAd();
                System.out.println("showInterstitial=" + ThrowingHost.showInterstitial);
                System.out.println("answer=" + isFullPageAdAvailable());
                System.out.println("answer=" + isFullPageAdAvailable());
            }
            case "many" -> {
                int rounds = Integer.parseInt(args[2]);
                quiet();
                setHostClass("org/hiddenten/test/CountingHost");
                callAll(rounds);
                System.out.println(CountingHost.counts());
                setHostClass("org/hiddenten/test/EmptyHost");
                callAll(rounds);
                System.out.println("touched=" + EmptyHost.touched);
            }
            default -> {
                System.out.println("unknown scenario " + scenario);
                System.exit(2);
            }
        }
        System.out.println("done");
    }
}
