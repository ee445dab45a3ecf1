package org.hiddenten.test;

import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.concurrent.CyclicBarrier;
import org.hiddenten.app.NativeGame;

/**
 * Calls the game's entry points from several Java threads at once, a fixed number of
 * times each, as a phone does: one thread steps frames while others deliver touches,
 * keys and app switches and read the running scene. Usage: ThreadedDriver LIBRARY
 * ASSET_DIR STORE_FILE SCENARIO, with SCENARIO "input" (one stepping thread, INPUT_THREADS
 * input threads and a reader) or "start" (START_THREADS threads calling start at once,
 * then stepping and touching together). Prints what the test checks, then "done".
 */
public final class ThreadedDriver {
    private static final int WIDTH = 1024;
    private static final int HEIGHT = 768;
    private static final int STEPS = 1500;
    private static final int INPUTS = 1500;
    private static final int INPUT_THREADS = 2;
    private static final int START_THREADS = 8;

    private ThreadedDriver() {}

    /** Joins them all; false when one of them threw. */
    private static boolean runAll(List<Runnable> work) throws InterruptedException {
        CyclicBarrier together = new CyclicBarrier(work.size());
        List<Thread> threads = new ArrayList<>();
        Throwable[] failure = new Throwable[1];
        for (Runnable r : work) {
            Thread t = new Thread(() -> {
                try {
                    together.await();
                    r.run();
                } catch (Throwable e) {
                    synchronized (failure) {
                        failure[0] = e;
                    }
                }
            });
            threads.add(t);
            t.start();
        }
        for (Thread t : threads) t.join();
        if (failure[0] != null) {
            System.out.println("thread failed: " + failure[0]);
            return false;
        }
        return true;
    }

    /** Taps at the play button's rest position and elsewhere, keys, and app switches. */
    private static Runnable input(long seed) {
        return () -> {
            Random random = new Random(seed);
            for (int i = 0; i < INPUTS; i++) {
                float x = i % 2 == 0 ? 170 : random.nextFloat() * WIDTH;
                float y = i % 2 == 0 ? HEIGHT - 227 : random.nextFloat() * HEIGHT;
                NativeGame.touchBegan(x, y);
                NativeGame.touchMoved(x + 1, y);
                if (i % 7 == 0) NativeGame.touchCancelled(x + 1, y);
                else NativeGame.touchEnded(x + 1, y);
                NativeGame.keyReleased(i % 3 == 0 ? NativeGame.KEY_BACK : 5);
                if (i % 50 == 0) {
                    NativeGame.pause();
                    NativeGame.resume();
                }
            }
        };
    }

    private static Runnable stepping(int steps, List<String> scenes) {
        return () -> {
            for (int i = 0; i < steps; i++) {
                NativeGame.step();
                String scene = NativeGame.runningScene();
                if (scenes.isEmpty() || !scenes.get(scenes.size() - 1).equals(scene)) scenes.add(scene);
            }
        };
    }

    private static Runnable reading() {
        return () -> {
            for (int i = 0; i < STEPS; i++) {
                if (NativeGame.runningScene() == null) throw new IllegalStateException("no scene name");
            }
        };
    }

    public static void main(String[] args) throws InterruptedException {
        System.setProperty("hiddenten.hostClass", "org.hiddenten.test.CountingHost");
        NativeGame.load(args[0]);
        String assets = args[1];
        String store = args[2];
        List<String> scenes = new ArrayList<>();
        List<Runnable> work = new ArrayList<>();
        switch (args[3]) {
            case "input" -> {
                NativeGame.start(WIDTH, HEIGHT, assets, store);
                stepping(100, scenes).run();  // the play button has come to rest
                work.add(stepping(STEPS, scenes));
                for (int t = 0; t < INPUT_THREADS; t++) work.add(input(t + 1));
                work.add(reading());
            }
            case "start" -> {
                for (int t = 0; t < START_THREADS; t++) work.add(() -> NativeGame.start(WIDTH, HEIGHT, assets, store));
                work.add(input(1));  // before, during and after the start
            }
            default -> {
                System.out.println("unknown scenario " + args[3]);
                System.exit(2);
            }
        }
        if (!runAll(work)) System.exit(1);
        // Everything queued is handed over by the next step.
        NativeGame.resume();
        stepping(10, scenes).run();
        System.out.println("scenes " + String.join(" ", scenes));
        System.out.println("done");
    }
}
