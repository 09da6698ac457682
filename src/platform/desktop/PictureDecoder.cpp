/*
 * Turns encoded image bytes into ARGB8888 surfaces, on worker threads or on the caller's own.
 * Start files a job under its key and in a queue; a worker takes the front job, decodes it with
 * the mutex released and stores the result, which Take waits for and moves out. One mutex guards
 * the map, queue, counters and stop flag. A job is shared by map, queue and worker, so dropping
 * its key during a decode is harmless: the result goes with the last reference.
 */
#include "platform/desktop/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace platform::desktop {

namespace {

bool AllOpaque(SDL_Surface* s) {
  SDL_LockSurface(s);
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    // The pitch counts bytes and may exceed four per pixel, so each row is found through a byte
    // pointer before it is read as 32-bit pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    // ARGB8888 holds alpha in the top eight bits: 0x80FFFFFF shifts down to 0x80 and ends both
    // loops.
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0xFF) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

}  // namespace

DecodedPicture::~DecodedPicture() {
  if (surface_) SDL_FreeSurface(surface_);
}

DecodedPicture::DecodedPicture(DecodedPicture&& other) noexcept
    : surface_(other.surface_), opaque_(other.opaque_), error_(std::move(other.error_)) {
  // Without this both objects would free the same surface.
  other.surface_ = nullptr;
}

DecodedPicture& DecodedPicture::operator=(DecodedPicture&& other) noexcept {
  if (this != &other) {
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = other.surface_;
    opaque_ = other.opaque_;
    error_ = std::move(other.error_);
    other.surface_ = nullptr;
  }
  return *this;
}

SDL_Surface* DecodedPicture::Release() {
  SDL_Surface* s = surface_;
  surface_ = nullptr;
  return s;
}

PictureDecoder::PictureDecoder(int threads) : threads_(std::max(1, threads)) {}

PictureDecoder::~PictureDecoder() {
  {
    // Set under the mutex so that a worker between testing its condition and sleeping can't miss
    // it. The lock must be gone before the joins, since workers need it to wake. Decodes under way
    // finish; queued ones are dropped.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void PictureDecoder::Start(const std::string& key, PictureBytes bytes) {
  auto job = std::make_shared<Job>();
  job->bytes = std::move(bytes);
  {
    std::lock_guard lock(mutex_);
    if (auto it = jobs_.find(key); it != jobs_.end()) {
      // Not decoded yet: it never will be.
      queue_.erase(std::remove(queue_.begin(), queue_.end(), it->second), queue_.end());
      jobs_.erase(it);
    }
    jobs_[key] = job;
    queue_.push_back(job);
    // A renderer that is handed nothing ahead (a capture) starts no thread.
    while (static_cast<int>(workers_.size()) < threads_) workers_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
}

bool PictureDecoder::Has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return jobs_.count(key) > 0;
}

DecodedPicture PictureDecoder::Take(const std::string& key) {
  std::unique_lock lock(mutex_);
  auto it = jobs_.find(key);
  if (it == jobs_.end()) return {};
  std::shared_ptr<Job> job = it->second;
  // From here Has says no and a second Take of the key gets an empty picture; the local pointer
  // keeps the job alive.
  jobs_.erase(it);
  // Wanted now: it goes before the pictures that are only wanted later.
  if (auto queued = std::find(queue_.begin(), queue_.end(), job); queued != queue_.end() && queued != queue_.begin()) {
    queue_.erase(queued);
    queue_.push_front(job);
  }
  done_.wait(lock, [&] { return job->done; });
  return std::move(job->result);
}

void PictureDecoder::WaitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void PictureDecoder::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      // SDL keeps a thread's error text in storage of its own, freed only when asked for a
      // thread it did not start.
      SDL_TLSCleanup();
      return;
    }
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    // Counted before the mutex is released, or WaitIdle could see an empty queue and return during
    // this decode.
    ++running_;
    lock.unlock();
    DecodedPicture result = Decode(job->bytes->data(), job->bytes->size());
    lock.lock();
    job->result = std::move(result);
    job->done = true;
    --running_;
    ++workerDecodes_;
    // Take and WaitIdle share this condition with different predicates, so all waiters must wake.
    done_.notify_all();
  }
}

DecodedPicture PictureDecoder::DecodeHere(const uint8_t* data, size_t size) {
  {
    std::lock_guard lock(mutex_);
    ++callerDecodes_;
  }
  return Decode(data, size);
}

uint64_t PictureDecoder::WorkerDecodes() const {
  std::lock_guard lock(mutex_);
  return workerDecodes_;
}

uint64_t PictureDecoder::CallerDecodes() const {
  std::lock_guard lock(mutex_);
  return callerDecodes_;
}

DecodedPicture PictureDecoder::Decode(const uint8_t* data, size_t size) {
  // The 1 makes SDL_image close the memory stream, also on failure.
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
  if (!loaded) return DecodedPicture(std::string("not readable: ") + IMG_GetError());
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) return DecodedPicture(std::string("not converted: ") + SDL_GetError());
  return DecodedPicture(argb, AllOpaque(argb));
}

}  // namespace platform::desktop
