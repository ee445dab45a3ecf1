package org.hiddenten.test;

/** A host activity without any of the six methods (one of the same name but an instance method). */
public final class EmptyHost {
    public static int touched;

    private EmptyHost() {}

    /** Not static: the lookup of a static method must not find it. */
    public void showInterstitial() {
        touched++;
    }
}
