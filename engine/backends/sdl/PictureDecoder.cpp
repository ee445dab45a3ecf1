#include "PictureDecoder.h"

#include <SDL.h>
#include <png.h>

#include <chrono>
#include <utility>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

PictureDecoder::Job::~Job() {
    if (surface_) SDL_FreeSurface(surface_);
}

void PictureDecoder::Job::cancel() {
    State queued = State::Queued;
    state_.compare_exchange_strong(queued, State::Cancelled, std::memory_order_acq_rel);
}

bool PictureDecoder::Job::begin() {
    State queued = State::Queued;
    return state_.compare_exchange_strong(queued, State::Running, std::memory_order_acq_rel);
}

void PictureDecoder::Job::run() {
    surface_ = decode(bytes_, size_, opaque_, error_);
    state_.store(State::Done, std::memory_order_release);
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::shared_ptr<PictureDecoder::Job> PictureDecoder::submit(const std::string& path, std::string bytes, PngSize size) {
    held_.push_back(std::make_shared<Job>(path, std::move(bytes), size));
    return held_.back();
}

void PictureDecoder::release() {
    if (held_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (workers_.empty()) {
            // Two workers decode a level's pictures well within half a fade, and leave
            // the other cores to the frame thread and the graphics driver's threads.
            const unsigned count = std::thread::hardware_concurrency() > 2 ? 2 : 1;
            for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
        }
        for (std::shared_ptr<Job>& job : held_)
            if (job.use_count() > 1) queue_.push_back(std::move(job));  // else released undrawn
    }
    held_.clear();
    wake_.notify_all();
}

SDL_Surface* PictureDecoder::take(Job& job, bool& opaque, std::string& error) {
    if (job.begin()) {
        job.run();
    } else {
        // A worker has it: decode queued ones here meanwhile (the pictures drawn next
        // are among them) rather than sit idle. A worker runs only on time no other
        // thread wants: one kept off the cores that long (a busy machine) is not
        // waited for, the file is decoded here as well, and its pixels go with the job.
        const auto giveUp = std::chrono::steady_clock::now() + kWorkerWait;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!job.done()) {
            if (queue_.empty()) {
                if (finished_.wait_until(lock, giveUp) == std::cv_status::timeout && !job.done()) {
                    lock.unlock();
                    return decode(job.bytes_, job.size_, opaque, error);  // the worker still reads the bytes
                }
                continue;
            }
            std::shared_ptr<Job> other = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            if (other->begin()) other->run();
            lock.lock();
        }
    }
    opaque = job.opaque_;
    error = job.error_;
    job.bytes_ = std::string();
    return std::exchange(job.surface_, nullptr);
}

void PictureDecoder::work() {
#ifdef __linux__
    // Decoding is background work: it runs only on time no other thread wants
    // (SCHED_IDLE), so the frame thread, the graphics driver's threads and the window
    // system never wait for a core a decoder holds, not even for the rest of its
    // slice (the level's pictures decode while the frame of the tap presents); where
    // that can't be had, at a lower priority (Linux gives each thread its own nice value).
    const sched_param idle{};
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!job->begin()) continue;  // taken by the frame thread, or cancelled
        job->run();
        // Under the lock, so a thread about to wait for this job can't miss it.
        { std::lock_guard<std::mutex> lock(mutex_); }
        finished_.notify_all();
    }
    // SDL keeps its error text per thread; a thread it did not start frees it here.
    SDL_TLSCleanup();
}

// libpng's own reading API keeps its complaint in the image ("IDAT: CRC error")
// instead of printing it, so a damaged file gives one line that says what is wrong.
SDL_Surface* PictureDecoder::decode(const std::string& bytes, PngSize size, bool& opaque, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("damaged PNG: ") + png.message;
        png_image_free(&png);
        return nullptr;
    }
    if (png.width != static_cast<png_uint_32>(size.width) || png.height != static_cast<png_uint_32>(size.height)) {
        png_image_free(&png);
        error = "PNG whose size differs from its header";
        return nullptr;
    }
    opaque = (png.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    // One format for every picture (SDL's software triangle drawing can't read 24-bit
    // textures): SDL's ARGB8888 is B, G, R, A in memory on a little-endian machine.
    png.format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) {
        png_image_free(&png);
        error = std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError();
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, image->pixels, image->pitch, nullptr)) {
        error = std::string("damaged PNG: ") + png.message;
        png_image_free(&png);
        SDL_FreeSurface(image);
        return nullptr;
    }
    return image;
}

}  // namespace engine
