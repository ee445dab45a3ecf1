#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PngHeader.h"

struct SDL_Surface;

namespace engine {

// Decodes PNG files into 32-bit ARGB surfaces on worker threads, so building a scene
// reads only its pictures' headers and the frame thread waits for no pixels before
// it draws them. Files are read on the frame thread (through the backend's Files,
// which need not be thread-safe) and only bytes and pixels cross threads: textures
// are made on the frame thread.
class PictureDecoder {
public:
    // One file's decoding: queued, then running (on a worker or on the thread that
    // takes it first), then done. A job cancelled before it ran is never decoded.
    class Job {
    public:
        Job(std::string path, std::string bytes, PngSize size)
            : path_(std::move(path)), bytes_(std::move(bytes)), size_(size) {}
        ~Job();  // frees pixels nobody took
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        const std::string& path() const { return path_; }
        bool done() const { return state_.load(std::memory_order_acquire) == State::Done; }
        // Nobody needs the pixels any more (the picture was released before it was
        // drawn): a job not yet begun is skipped.
        void cancel();

    private:
        friend class PictureDecoder;
        enum class State { Queued, Running, Done, Cancelled };
        bool begin();  // Queued -> Running; false when another thread has it or it was cancelled
        void run();

        std::string path_;
        std::string bytes_;  // the file, read on the frame thread; freed once its pixels are taken
        PngSize size_;
        std::atomic<State> state_{State::Queued};
        SDL_Surface* surface_ = nullptr;
        bool opaque_ = false;
        std::string error_;
    };

    PictureDecoder() = default;
    ~PictureDecoder();  // lets running jobs end, drops queued ones, joins the workers
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Holds a file's bytes, whose header gave `size` (`path` names it in errors),
    // until release().
    std::shared_ptr<Job> submit(const std::string& path, std::string bytes, PngSize size);
    // Hands the jobs submitted since the last call to the workers (started on first
    // use), dropping those cancelled meanwhile. Called once a frame is presented, or
    // when it first draws a picture not decoded yet: a scene built and replaced before
    // any frame (the title under a start at a level) has its pictures decoded never.
    void release();
    // The job's pixels, waiting for them (decoding them on this thread when no
    // worker has begun, or when the worker that has is not done within kWorkerWait):
    // the caller owns the surface. Null with `error` set when the
    // file can't be decoded. `opaque`: the file has no alpha channel or colour key.
    SDL_Surface* take(Job& job, bool& opaque, std::string& error);

    // Decodes on the calling thread; what a job runs.
    static SDL_Surface* decode(const std::string& bytes, PngSize size, bool& opaque, std::string& error);

    static constexpr std::chrono::milliseconds kWorkerWait{20};

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;            // a job was queued, or stopping
    std::condition_variable finished_;        // a job is done
    std::vector<std::shared_ptr<Job>> held_;  // frame thread only
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace engine
