#pragma once
// Clips for the video tests: made with the devkit's clip maker, taken apart into their streams'
// packets and put back together after a change (so a damaged packet still has whole, checksummed
// pages and reaches the codecs), and decoded pictures read back as RGB.
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClipMaker.h"
#include "platform/Video.h"

namespace testsupport {

// A short, small clip: quick to make and to decode.
inline pellumo::clip::ClipRecipe SmallClipRecipe(bool sound = true) {
  pellumo::clip::ClipRecipe recipe;
  recipe.width = 96;
  recipe.height = 80;
  recipe.fps = 12;
  recipe.seconds = 1;
  recipe.sampleRate = sound ? 22050 : 0;
  return recipe;
}

inline std::vector<uint8_t> MakeClipBytes(const pellumo::clip::ClipRecipe& recipe) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!pellumo::clip::EncodeClip(recipe, &bytes, &error)) throw std::runtime_error(error);
  return bytes;
}

struct ClipPacket {
  std::vector<uint8_t> data;
  ogg_int64_t granulepos = -1;
  bool bos = false;
  bool eos = false;
};

// The clip's packets, by stream in the order the streams begin.
inline std::vector<std::vector<ClipPacket>> ClipPackets(const std::vector<uint8_t>& bytes) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buf = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::memcpy(buf, bytes.data(), bytes.size());
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  std::map<int, ogg_stream_state> states;
  std::map<int, size_t> order;
  std::vector<std::vector<ClipPacket>> streams;
  ogg_page og;
  while (ogg_sync_pageout(&sync, &og) == 1) {
    const int serial = ogg_page_serialno(&og);
    if (!states.count(serial)) {
      ogg_stream_init(&states[serial], serial);
      order[serial] = streams.size();
      streams.emplace_back();
    }
    ogg_stream_pagein(&states[serial], &og);
    ogg_packet op;
    while (ogg_stream_packetout(&states[serial], &op) == 1)
      streams[order[serial]].push_back(
          {std::vector<uint8_t>(op.packet, op.packet + op.bytes), op.granulepos, op.b_o_s != 0, op.e_o_s != 0});
  }
  for (auto& [s, st] : states) ogg_stream_clear(&st);
  ogg_sync_clear(&sync);
  return streams;
}

// The packets back into an Ogg file with valid pages: every stream's first page first, then
// each stream's other pages.
inline std::vector<uint8_t> MuxClip(const std::vector<std::vector<ClipPacket>>& streams) {
  std::vector<uint8_t> out;
  auto put = [&out](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  std::vector<ogg_stream_state> states(streams.size());
  for (size_t s = 0; s < streams.size(); ++s) {
    ogg_stream_init(&states[s], 1000 + static_cast<int>(s));
    if (streams[s].empty()) continue;
    const ClipPacket& p = streams[s][0];
    ogg_packet op{
        const_cast<unsigned char*>(p.data.data()), static_cast<long>(p.data.size()), 1, p.eos, p.granulepos, 0};
    ogg_stream_packetin(&states[s], &op);
    ogg_page og;
    while (ogg_stream_flush(&states[s], &og) > 0) put(og);
  }
  for (size_t s = 0; s < streams.size(); ++s) {
    for (size_t i = 1; i < streams[s].size(); ++i) {
      const ClipPacket& p = streams[s][i];
      ogg_packet op{const_cast<unsigned char*>(p.data.data()),
                    static_cast<long>(p.data.size()),
                    0,
                    p.eos,
                    p.granulepos,
                    static_cast<ogg_int64_t>(i)};
      ogg_stream_packetin(&states[s], &op);
      ogg_page og;
      while (ogg_stream_pageout(&states[s], &og) > 0) put(og);
    }
    ogg_page og;
    while (ogg_stream_flush(&states[s], &og) > 0) put(og);
    ogg_stream_clear(&states[s]);
  }
  return out;
}

// A picture's pixel as RGB (BT.601, video range), as a renderer shows it.
inline void PictureRgb(const platform::VideoPicture& p, int x, int y, int rgb[3]) {
  const double Y = p.y[static_cast<size_t>(y) * p.width + x] - 16.0;
  const size_t c = static_cast<size_t>(y / 2) * p.ChromaWidth() + x / 2;
  const double U = p.u[c] - 128.0, V = p.v[c] - 128.0;
  const double r = 1.164 * Y + 1.596 * V, g = 1.164 * Y - 0.392 * U - 0.813 * V, b = 1.164 * Y + 2.017 * U;
  rgb[0] = std::clamp(static_cast<int>(std::lround(r)), 0, 255);
  rgb[1] = std::clamp(static_cast<int>(std::lround(g)), 0, 255);
  rgb[2] = std::clamp(static_cast<int>(std::lround(b)), 0, 255);
}

// The mean difference per channel between a decoded picture and an RGB drawing of the same size.
inline double MeanDifference(const platform::VideoPicture& p, const std::vector<uint8_t>& rgb) {
  double sum = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int px[3];
      PictureRgb(p, x, y, px);
      const uint8_t* want = &rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      for (int k = 0; k < 3; ++k) sum += std::abs(px[k] - want[k]);
    }
  return sum / (3.0 * p.width * p.height);
}

}  // namespace testsupport
