/*
 * Plays an Ogg clip with Theora video and optional Vorbis sound, held wholly in memory. Opening
 * reads the bytes under a size limit, splits them into packets per stream, then lets the clip pick
 * its streams, check the headers against the limits and set up the codecs. After that, pictures
 * and sound are pulled separately, each with its own position in its packet list, so neither waits
 * for the other. Damage to the container is found at opening, while a packet that a codec refuses
 * shows up only when it is reached.
 */
#include "platform/desktop/OggVideoDecoder.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

namespace platform::desktop {

namespace {

// One packet with its own copy of the bytes. The pointer libogg gives out refers to the stream
// state's buffer, which later pages overwrite and ogg_stream_clear frees.
struct Packet {
  std::vector<uint8_t> data;
  ogg_int64_t granulepos = -1;
  ogg_int64_t packetno = 0;
  bool bos = false;
  bool eos = false;
};

// A packet for the codecs; they only read it.
ogg_packet View(const Packet& p) {
  // The result borrows p's bytes, so it must not outlive p or a change to p.data.
  ogg_packet op{};
  op.packet = const_cast<unsigned char*>(p.data.data());
  op.bytes = static_cast<long>(p.data.size());
  op.b_o_s = p.bos;
  op.e_o_s = p.eos;
  op.granulepos = p.granulepos;
  op.packetno = p.packetno;
  return op;
}

// One logical stream of the file. ended is set by the page that carries the end-of-stream mark; a
// stream still without it after demuxing was cut off.
struct Stream {
  int serial = 0;
  std::vector<Packet> packets;
  bool ended = false;
};

// Splits the file into its streams' packets, checking the pages on the way.
bool Demux(const std::vector<uint8_t>& bytes, std::vector<Stream>* out, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Tested first so that a file of another kind is called that, and not a damaged clip.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return fail("not an Ogg clip");
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The whole clip goes into the sync buffer in one piece, so when ogg_sync_pageout later asks for
  // more data, the end has been reached.
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  if (!buffer) {
    ogg_sync_clear(&sync);
    return fail("no memory for the clip");
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));

  std::map<int, ogg_stream_state> states;
  std::map<int, size_t> index;  // serial → place in *out
  std::string problem;
  // Set by the first page that does not begin a stream. In one Ogg link all beginning pages come
  // first, so a beginning after this point means a second link was appended.
  bool dataSeen = false;
  long offset = 0;  // where the next page starts
  ogg_page og;
  while (problem.empty()) {
    const int r = ogg_sync_pageout(&sync, &og);
    if (r == 0) break;  // no whole page left
    // libogg would skip ahead to the next good page and go on; here a bad page ends the demuxing.
    // offset is the sum of the whole pages passed so far, so it names where the trouble starts.
    if (r < 0) {
      problem = "damaged at byte " + std::to_string(offset) + ": a page's checksum or framing is wrong";
      break;
    }
    const long pageBytes = og.header_len + og.body_len;
    const int serial = ogg_page_serialno(&og);
    auto it = states.find(serial);
    if (ogg_page_bos(&og)) {
      if (it != states.end()) problem = "stream " + std::to_string(serial) + " begins twice";
      else if (dataSeen) problem = "a stream begins after the others' data (chained clips are not played)";
      else {
        it = states.emplace(serial, ogg_stream_state{}).first;
        ogg_stream_init(&it->second, serial);
        index[serial] = out->size();
        Stream fresh;
        fresh.serial = serial;
        out->push_back(std::move(fresh));
      }
    } else {
      dataSeen = true;
      if (it == states.end()) problem = "a page of a stream that never began, at byte " + std::to_string(offset);
    }
    if (!problem.empty()) break;
    // Looked up anew for each page, because push_back on *out may move the streams.
    Stream& s = (*out)[index[serial]];
    if (s.ended) {
      problem = "a page after its stream's last, at byte " + std::to_string(offset);
      break;
    }
    if (ogg_stream_pagein(&it->second, &og) != 0) {
      problem = "a page that does not follow its stream's last, at byte " + std::to_string(offset);
      break;
    }
    ogg_packet op;
    int got;
    // A packet that spans pages comes out with the page that completes it, so one page may give
    // none or several. A negative result marks a gap in the page numbers.
    while ((got = ogg_stream_packetout(&it->second, &op)) != 0) {
      if (got < 0) {
        problem = "a page is missing before byte " + std::to_string(offset);
        break;
      }
      Packet p;
      p.data.assign(op.packet, op.packet + op.bytes);
      p.granulepos = op.granulepos;
      p.packetno = op.packetno;
      p.bos = op.b_o_s;
      p.eos = op.e_o_s;
      s.packets.push_back(std::move(p));
    }
    if (ogg_page_eos(&og)) s.ended = true;
    offset += pageBytes;
  }
  // Must be read before ogg_sync_clear wipes the counters. If a 10000-byte clip has its last whole
  // page end at byte 9900, 100 bytes are left and the clip is refused as cut short.
  const long left = sync.fill - sync.returned;
  for (auto& [serial, state] : states) ogg_stream_clear(&state);
  ogg_sync_clear(&sync);
  if (!problem.empty()) return fail(problem);
  if (left > 0) return fail("cut short: " + std::to_string(left) + " bytes after the last whole page");
  if (out->empty()) return fail("no stream in the clip");
  return true;
}

// A playing clip. Start must be called once, first, and must succeed before any other method is
// used; the decoders then hold on to the header structs here, so these live as long as the clip.
class OggClip final : public IVideoClip {
 public:
  ~OggClip() override {
    if (decoder_) th_decode_free(decoder_);
    if (setup_) th_setup_free(setup_);
    th_comment_clear(&comment_);
    th_info_clear(&info_);
    // The block and the synthesis state exist only once soundReady_ is set, and they go before
    // soundInfo_, which the synthesis state points to.
    if (soundReady_) {
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&soundComment_);
    vorbis_info_clear(&soundInfo_);
  }

  bool Start(std::vector<Stream> streams, const OggVideoLimits& limits, std::string* error) {
    auto fail = [error](const std::string& why) {
      if (error) *error = why;
      return false;
    };
    // These four come before any check that can fail, since the destructor clears them however
    // Start ends.
    th_info_init(&info_);
    th_comment_init(&comment_);
    vorbis_info_init(&soundInfo_);
    vorbis_comment_init(&soundComment_);
    // The first Theora stream and the first Vorbis stream, by their first packets.
    Stream* video = nullptr;
    Stream* sound = nullptr;
    for (Stream& s : streams) {
      if (s.packets.empty()) continue;
      ogg_packet op = View(s.packets[0]);
      if (!video) {
        // The probe works on throwaway structs, so a packet of another codec leaves info_
        // untouched and the real header pass can begin again at packet 0.
        th_info probe;
        th_comment probeComment;
        th_info_init(&probe);
        th_comment_init(&probeComment);
        th_setup_info* probeSetup = nullptr;
        const bool theora = th_decode_headerin(&probe, &probeComment, &probeSetup, &op) > 0;
        if (probeSetup) th_setup_free(probeSetup);
        th_comment_clear(&probeComment);
        th_info_clear(&probe);
        if (theora) {
          video = &s;
          continue;
        }
      }
      if (!sound && vorbis_synthesis_idheader(&op) == 1) sound = &s;
    }
    if (!video) return fail("no Theora video in the clip");
    // Only the two chosen streams need their end mark; a further stream in the file is ignored,
    // even if it is cut off.
    for (Stream& s : streams)
      if (!s.ended && (&s == video || &s == sound))
        return fail(std::string("cut short: the ") + (&s == video ? "video" : "sound") + " stops before its end");

    // Theora's headers, up to the first picture.
    size_t i = 0;
    // th_decode_headerin gives a positive value for a header, 0 at the first picture packet and a
    // negative one on an error. The loop thus leaves i at the first picture: 3 after Theora's
    // three headers.
    int r = 1;
    for (; i < video->packets.size(); ++i) {
      ogg_packet op = View(video->packets[i]);
      r = th_decode_headerin(&info_, &comment_, &setup_, &op);
      if (r <= 0) break;
    }
    if (r < 0) return fail("the video's headers are damaged (Theora error " + std::to_string(r) + ")");
    if (!setup_) return fail("the video's headers are incomplete");
    if (info_.pixel_fmt != TH_PF_420) return fail("only 4:2:0 pictures are played");
    if (info_.pic_width == 0 || info_.pic_height == 0 || static_cast<int>(info_.pic_width) > limits.maxWidth ||
        static_cast<int>(info_.pic_height) > limits.maxHeight)
      return fail("a picture of " + std::to_string(info_.pic_width) + "x" + std::to_string(info_.pic_height) +
                  " pixels, outside 1x1 to " + std::to_string(limits.maxWidth) + "x" +
                  std::to_string(limits.maxHeight));
    if (info_.pic_x + info_.pic_width > info_.frame_width || info_.pic_y + info_.pic_height > info_.frame_height)
      return fail("the picture lies outside its frame");
    // The decoder works on the whole coded frame, whatever part of it is shown.
    const auto coded = [](int pixels) { return static_cast<ogg_uint32_t>((pixels + 15) & ~15); };
    // Coded frames are made of whole 16-pixel blocks, so the limit is rounded up: 1080 rows allow
    // (1080 + 15) & ~15 = 1088.
    if (info_.frame_width > coded(limits.maxWidth) || info_.frame_height > coded(limits.maxHeight))
      return fail("a coded frame of " + std::to_string(info_.frame_width) + "x" + std::to_string(info_.frame_height) +
                  " pixels, above " + std::to_string(coded(limits.maxWidth)) + "x" +
                  std::to_string(coded(limits.maxHeight)));
    // Zero terms are refused before the division. A rate of 30000/1001 gives about 29.97.
    if (info_.fps_numerator == 0 || info_.fps_denominator == 0) return fail("the video has no frame rate");
    const double fps = static_cast<double>(info_.fps_numerator) / info_.fps_denominator;
    if (!(fps > 0) || fps > limits.maxFramesPerSecond) return fail("a frame rate of " + std::to_string(fps));
    video_ = std::move(video->packets);
    firstFrame_ = i;
    clip_.width = static_cast<int>(info_.pic_width);
    clip_.height = static_cast<int>(info_.pic_height);
    clip_.framesPerSecond = fps;
    // Each packet after the headers is one frame, so 103 packets with 3 headers make 100 frames.
    clip_.frameCount = static_cast<int>(video_.size() - firstFrame_);
    if (clip_.frameCount == 0) return fail("the video has no frames");
    if (clip_.Seconds() > limits.maxSeconds) return fail("longer than " + std::to_string(limits.maxSeconds) + " s");
    // setup_ is kept after this, because Rewind builds a new decoder from it.
    decoder_ = th_decode_alloc(&info_, setup_);
    if (!decoder_) return fail("the video's headers are not playable");

    if (sound) {
      // Vorbis has exactly three header packets, which must be read in order; the sound itself
      // starts at packet 3, where soundNext_ begins.
      if (sound->packets.size() < 3) return fail("the sound's headers are incomplete");
      for (size_t k = 0; k < 3; ++k) {
        ogg_packet op = View(sound->packets[k]);
        if (const int v = vorbis_synthesis_headerin(&soundInfo_, &soundComment_, &op); v != 0)
          return fail("the sound's headers are damaged (Vorbis error " + std::to_string(v) + ")");
      }
      if (soundInfo_.channels < 1 || soundInfo_.channels > limits.maxSoundChannels)
        return fail("sound with " + std::to_string(soundInfo_.channels) + " channels");
      if (soundInfo_.rate < 8000 || soundInfo_.rate > 192000)
        return fail("sound at " + std::to_string(soundInfo_.rate) + " samples a second");
      if (vorbis_synthesis_init(&dsp_, &soundInfo_) != 0) return fail("the sound's headers are not playable");
      vorbis_block_init(&dsp_, &block_);
      // Set only after both initialisations, as it tells the destructor to clear them and
      // ReadSound that there is sound to decode.
      soundReady_ = true;
      sound_ = std::move(sound->packets);
      clip_.soundRate = static_cast<int>(soundInfo_.rate);
      clip_.soundChannels = soundInfo_.channels;
    }
    soundNext_ = 3;
    return true;
  }

  const VideoClipInfo& Info() const override { return clip_; }

  // Returns false both at the end and on a failure, but writes *error only on a failure. frame_
  // moves on only after a full copy, so a failed call leaves it on the same frame.
  bool NextFrame(VideoPicture& out, std::string* error) override {
    if (frame_ >= clip_.frameCount) return false;
    ogg_packet op = View(video_[firstFrame_ + frame_]);
    ogg_int64_t granule = 0;
    const int r = th_decode_packetin(decoder_, &op, &granule);
    // TH_DUPFRAME means the picture repeats the previous one. It is no error: the decoder still
    // hands out that picture, and it is copied like any other.
    if (r != 0 && r != TH_DUPFRAME) {
      if (error)
        *error = "frame " + std::to_string(frame_) + " cannot be decoded (Theora error " + std::to_string(r) + ")";
      return false;
    }
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(decoder_, planes) != 0) {
      if (error) *error = "frame " + std::to_string(frame_) + " has no picture";
      return false;
    }
    out.width = clip_.width;
    out.height = clip_.height;
    Copy(planes[0], static_cast<int>(info_.pic_x), static_cast<int>(info_.pic_y), out.width, out.height, out.y);
    // In 4:2:0 the colour planes have half the size in both directions, so the picture's offset is
    // halved too: pic_x 8 becomes 4.
    Copy(planes[1], static_cast<int>(info_.pic_x / 2), static_cast<int>(info_.pic_y / 2), out.ChromaWidth(),
         out.ChromaHeight(), out.u);
    Copy(planes[2], static_cast<int>(info_.pic_x / 2), static_cast<int>(info_.pic_y / 2), out.ChromaWidth(),
         out.ChromaHeight(), out.v);
    ++frame_;
    return true;
  }

  // Appends interleaved samples to out up to a time counted from the clip's start, not from the
  // last call. At 48000 samples a second, 0.5 s gives a target of 24000; with 20000 handed out, up
  // to 4000 more per channel follow. A time already passed adds nothing. A clip without sound, or
  // one whose sound ends early, still returns true.
  bool ReadSound(double untilSeconds, std::vector<int16_t>& out, std::string* error) override {
    if (!soundReady_) return true;
    const int64_t target = std::max<int64_t>(0, std::llround(untilSeconds * clip_.soundRate));
    const int channels = clip_.soundChannels;
    while (soundOut_ < target) {
      float** pcm = nullptr;
      // Samples decoded earlier are used up before another packet is read. The first packet after
      // a start yields none, since Vorbis overlaps neighbouring blocks, so the loop simply feeds
      // the next.
      const int ready = vorbis_synthesis_pcmout(&dsp_, &pcm);
      if (ready > 0) {
        const int take = static_cast<int>(std::min<int64_t>(ready, target - soundOut_));
        out.reserve(out.size() + static_cast<size_t>(take) * channels);
        // Decoded floats can go past 1.0, so they are clamped before scaling: 1.5 becomes 32767,
        // -1.0 becomes -32767 and 0.5 becomes 16384.
        for (int s = 0; s < take; ++s)
          for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(std::lround(std::clamp(pcm[c][s], -1.0f, 1.0f) * 32767.0f)));
        // Marks only the samples taken as read; the rest of the block stays in dsp_ for the next
        // call.
        vorbis_synthesis_read(&dsp_, take);
        soundOut_ += take;
        continue;
      }
      if (soundNext_ >= sound_.size()) break;  // the sound's end
      ogg_packet op = View(sound_[soundNext_]);
      const int r = vorbis_synthesis(&block_, &op);
      if (r != 0) {
        if (error)
          *error = "sound packet " + std::to_string(soundNext_) + " cannot be decoded (Vorbis error " +
                   std::to_string(r) + ")";
        return false;
      }
      vorbis_synthesis_blockin(&dsp_, &block_);
      ++soundNext_;
    }
    return true;
  }

  // Goes back to the first frame and the first sound. Most Theora frames build on earlier ones, so
  // a new decoder is made from the kept headers; for the sound, a restart that drops buffered
  // samples is enough. The packets stay in memory, so nothing is read or demuxed again.
  bool Rewind(std::string* error) override {
    th_decode_free(decoder_);
    decoder_ = th_decode_alloc(&info_, setup_);
    frame_ = 0;
    if (soundReady_) vorbis_synthesis_restart(&dsp_);
    soundNext_ = 3;
    soundOut_ = 0;
    if (!decoder_) {
      if (error) *error = "the video could not start again";
      return false;
    }
    return true;
  }

 private:
  // The visible part of a decoded plane (its stride may be negative: rows go by the stride).
  static void Copy(const th_img_plane& plane, int x0, int y0, int w, int h, std::vector<uint8_t>& out) {
    // Starts from zeros, so whatever the plane does not cover stays 0. With x0 = 8, w = 100 and a
    // plane 64 wide, n is 56 and the last 44 bytes of each row stay 0.
    out.assign(static_cast<size_t>(w) * h, 0);
    const int n = std::clamp(plane.width - x0, 0, w);
    for (int row = 0; row < h && y0 + row < plane.height; ++row) {
      const unsigned char* src = plane.data + static_cast<ptrdiff_t>(y0 + row) * plane.stride + x0;
      std::memcpy(out.data() + static_cast<size_t>(row) * w, src, static_cast<size_t>(n));
    }
  }

  VideoClipInfo clip_;
  th_info info_;
  th_comment comment_;
  th_setup_info* setup_ = nullptr;
  th_dec_ctx* decoder_ = nullptr;
  std::vector<Packet> video_;
  // Index in video_ of the first picture packet; the headers stay in front of it, so frame n is
  // packet firstFrame_ + n.
  size_t firstFrame_ = 0;
  int frame_ = 0;

  vorbis_info soundInfo_;
  vorbis_comment soundComment_;
  vorbis_dsp_state dsp_;
  vorbis_block block_;
  bool soundReady_ = false;
  std::vector<Packet> sound_;
  // The next sound packet to decode. It runs ahead of soundOut_, as decoded samples may still wait
  // in dsp_.
  size_t soundNext_ = 3;
  int64_t soundOut_ = 0;  // samples (per channel) handed out
};

}  // namespace

std::unique_ptr<IVideoClip> OggVideoDecoder::OpenBytes(std::vector<uint8_t> bytes, std::string* error) {
  if (bytes.size() > limits_.maxBytes) {
    if (error)
      *error = "the clip is " + std::to_string(bytes.size()) + " bytes, above the limit of " +
               std::to_string(limits_.maxBytes);
    return nullptr;
  }
  std::vector<Stream> streams;
  if (!Demux(bytes, &streams, error)) return nullptr;
  // The packets have their own copies by now, so the raw clip is released before the codecs take
  // their memory.
  bytes.clear();
  bytes.shrink_to_fit();
  auto clip = std::make_unique<OggClip>();
  // When Start fails, destroying the clip frees whatever it had set up.
  if (!clip->Start(std::move(streams), limits_, error)) return nullptr;
  return clip;
}

std::unique_ptr<IVideoClip> OggVideoDecoder::Open(const std::string& path, std::string* error) {
  // Opened at its end so that tellg gives the size, which is checked before any memory is taken
  // for the contents.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) {
    if (error) *error = "the file cannot be read";
    return nullptr;
  }
  const std::streamoff size = f.tellg();
  // The sign is tested before the cast, which would turn a failed tellg's -1 into a huge number.
  // An empty file passes here and is refused by Demux as not an Ogg clip.
  if (size < 0 || static_cast<uint64_t>(size) > limits_.maxBytes) {
    if (error)
      *error = "the clip is " + std::to_string(size) + " bytes, above the limit of " + std::to_string(limits_.maxBytes);
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  f.seekg(0);
  if (!f.read(reinterpret_cast<char*>(bytes.data()), size)) {
    if (error) *error = "the file cannot be read";
    return nullptr;
  }
  return OpenBytes(std::move(bytes), error);
}

}  // namespace platform::desktop
