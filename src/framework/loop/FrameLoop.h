#pragma once
// The frame loop: drives a scene tree it does not own. One frame, in order:
//   input hook, behaviours' Update, frame tasks (Update phase), animators, layout hook,
//   render hook, frame tasks (EndOfFrame phase).
// Every tree walk is depth-first pre-order, behaviours in the order they were attached, active
// nodes only. Game code may change the tree during a walk: nodes and behaviours added join in
// the next walk, nodes that went away, were deactivated or marked Destroy() are skipped, and
// marked nodes are collected after each phase that runs game code.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/FrameClock.h"

namespace ADVFramework {

class Behaviour;
class Node;

class FrameLoop {
 public:
  using Hook = std::function<void(Node&)>;

  explicit FrameLoop(Node& root) : root_(root) {}

  Hook onInput;   // routes the frame's input events
  Hook onLayout;  // places what the animators and behaviours moved
  Hook onRender;  // draws the tree

  // One frame of `dt` seconds.
  void Tick(float dt);
  // Headless: ticks fixed steps covering `seconds`; a remainder shorter than a step carries
  // over to the next call. Returns the number of frames ticked.
  int Advance(float seconds, float step = 1.0f / 60.0f);
  // Real time: one frame per clock frame while keepGoing() says so.
  void Run(platform::IFrameClock& clock, const std::function<bool()>& keepGoing);

  uint64_t FrameCount() const { return frames_; }
  // Animators that, as the last frame advanced them, were playing a state that plays once (a
  // view or popup moving in or out); looping states, and ones holding their end, do not count.
  int AnimatorsPlayingOnce() const { return playingOnce_; }
  Node& Root() const { return root_; }

 private:
  // Calls `visit` for each behaviour of the live tree; see the top of this file.
  void Walk(const std::function<void(Behaviour&)>& visit);
  void Visit(const std::function<void(Behaviour&)>& visit);
  bool PathLive();
  bool StillLive();
  void Collect();

  Node& root_;
  uint64_t frames_ = 0;
  int playingOnce_ = 0;
  double carry_ = 0;
  // The walk's path from the root, with each node's last known index in its parent.
  std::vector<std::pair<Node*, size_t>> path_;
  std::vector<Node*> pending_;  // snapshots of children lists, one segment per open level
  // Node::TreeChanges() when the path was last confirmed live.
  uint64_t confirmed_ = 0;
};

}  // namespace ADVFramework
