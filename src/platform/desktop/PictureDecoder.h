#pragma once
// Pictures decoded into ARGB8888 pixels on worker threads of the decoder's own, so that a
// screen's pictures are ready before it is drawn: the main thread only turns the pixels into
// textures. Each picture is decoded once; who asks for one that is still being decoded waits for
// that decode instead of starting another. Any format SDL_image reads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Surface;

namespace platform::desktop {

using PictureBytes = std::shared_ptr<const std::vector<uint8_t>>;

// A decoded picture: the pixels (owned, freed with it) and whether every one has full alpha; or
// why there are none.
class DecodedPicture {
 public:
  DecodedPicture() = default;
  DecodedPicture(SDL_Surface* surface, bool opaque) : surface_(surface), opaque_(opaque) {}
  explicit DecodedPicture(std::string error) : error_(std::move(error)) {}
  ~DecodedPicture();
  DecodedPicture(DecodedPicture&& other) noexcept;
  DecodedPicture& operator=(DecodedPicture&& other) noexcept;
  DecodedPicture(const DecodedPicture&) = delete;
  DecodedPicture& operator=(const DecodedPicture&) = delete;

  bool Ok() const { return surface_ != nullptr; }
  bool Opaque() const { return opaque_; }
  const std::string& Error() const { return error_; }
  // Hands the pixels over; the picture is empty afterwards.
  SDL_Surface* Release();

 private:
  SDL_Surface* surface_ = nullptr;
  bool opaque_ = false;
  std::string error_;
};

class PictureDecoder {
 public:
  // `threads` workers (at least one), started with the first decode.
  explicit PictureDecoder(int threads = 2);
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Decodes `bytes` as `key` on a worker; an earlier decode of the key, done or not, is dropped.
  void Start(const std::string& key, PictureBytes bytes);
  // Whether `key` was started and not taken yet.
  bool Has(const std::string& key) const;
  // The decode of `key`, waited for if it is not done yet (one still queued goes first); an empty
  // picture when `key` was never started (or was taken already).
  DecodedPicture Take(const std::string& key);
  // Waits until every started decode is done.
  void WaitIdle();

  // Decodes on the calling thread (a picture nobody started ahead).
  DecodedPicture DecodeHere(const uint8_t* data, size_t size);
  // How many decodes ran on the workers, and how many on the callers' threads.
  uint64_t WorkerDecodes() const;
  uint64_t CallerDecodes() const;

 private:
  static DecodedPicture Decode(const uint8_t* data, size_t size);
  struct Job {
    PictureBytes bytes;
    bool done = false;
    DecodedPicture result;
  };
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job queued, or stopping
  std::condition_variable done_;  // a job finished
  std::map<std::string, std::shared_ptr<Job>> jobs_;
  std::deque<std::shared_ptr<Job>> queue_;
  int running_ = 0;
  uint64_t workerDecodes_ = 0;
  uint64_t callerDecodes_ = 0;
  bool stopping_ = false;
  int threads_ = 1;
  std::vector<std::thread> workers_;
};

}  // namespace platform::desktop
