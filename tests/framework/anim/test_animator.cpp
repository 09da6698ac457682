/*
 * Drives an Animator with fixed time steps and checks what it writes to a small node tree. A JSON
 * controller is parsed into states, clips and transitions, and the fixture attaches it to a panel
 * with an icon child; Advance or FrameLoop::Tick then moves time on, and the tests read back node
 * properties, the current state, triggers and end callbacks. The remaining tests need no nodes:
 * they parse JSON and check either the resulting structure or the text of the error. No test waits
 * on a real clock, so each result depends only on the steps given.
 */
#include <gtest/gtest.h>

#include <simdjson.h>

#include <string>
#include <vector>

#include "framework/anim/Animator.h"
#include "framework/loop/FrameLoop.h"
#include "framework/scene/Node.h"

using namespace ADVFramework;

namespace {

// The path is In, then Idle when In ends, Out on Close, and Gone when Out ends, with Reopen
// leading back to In from any state. Some details are there to be tested: the position keys are
// out of time order, the first colour has no alpha, Idle's clip has neither name nor length, and
// Gone has no clip at all.
constexpr std::string_view POPUP = R"({
  "default": "In",
  "states": [
    {"name": "In", "clip": {"name": "PopupIn", "length": 0.4, "tracks": [
      {"property": "scale", "keys": [[0, [0.8, 0.8]], [0.4, [1.2, 1.6]]]},
      {"property": "alpha", "path": "Icon", "ease": "inOut", "keys": [[0, 0], [0.4, 1]]},
      {"property": "position", "path": "Icon", "keys": [[0.2, [10, -20]], [0, [0, 0]], [0.4, [10, -20]]]},
      {"property": "colour", "keys": [{"time": 0.2, "value": [1, 0, 0]}, {"time": 0.4, "value": [0, 0, 1, 0.5]}]}
    ]}},
    {"name": "Idle", "loop": true, "clip": {"tracks": [{"property": "alpha", "keys": [[0, 1], [1, 0.5]]}]}},
    {"name": "Out", "clip": {"name": "PopupOut", "length": 0.25, "tracks": [{"property": "alpha", "keys": [[0, 1], [0.25, 0]]}]}},
    {"name": "Gone"}
  ],
  "transitions": [
    {"from": "In", "to": "Idle", "onEnd": true},
    {"from": "Idle", "to": "Out", "trigger": "Close"},
    {"from": "Out", "to": "Gone", "onEnd": true},
    {"to": "In", "trigger": "Reopen"}
  ]
})";

// Gives each test a fresh tree and a controller parsed from POPUP. Setting the controller already
// enters the default state, so tests begin in In at time 0 without calling Play.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto controller = AnimatorController::FromJson(POPUP, &error);
    // A fatal failure here keeps the test body from running, so the dereference below is reached
    // only with a parsed controller.
    ASSERT_TRUE(controller) << error;
    animator->SetController(std::move(*controller));
  }

  // Members are initialised in the order they are declared, and each of these uses the one before
  // it, so the order must stay. The three pointers are plain, non-owning handles into the tree.
  Node root{"Root"};
  Node* panel = root.CreateChild("Panel");
  Node* icon = panel->CreateChild("Icon");
  Animator* animator = panel->AddBehaviour<Animator>();
};

// Packs a node's live property into the same four-number form that the expected values use. Slots
// the property does not have are 0: position and scale fill two, alpha one and colour all four.
AnimValue Read(const Node& n, AnimProperty p) {
  switch (p) {
    case AnimProperty::Position:
      return {n.rect.anchoredPosition.x, n.rect.anchoredPosition.y, 0, 0};
    case AnimProperty::Scale:
      return {n.rect.localScale.x, n.rect.localScale.y, 0, 0};
    case AnimProperty::Alpha:
      return {n.alpha, 0, 0, 0};
    case AnimProperty::Colour:
      return {n.tint.r, n.tint.g, n.tint.b, n.tint.a};
  }
  return {};
}

void ExpectNear(const AnimValue& got, const AnimValue& want, AnimProperty p, const std::string& what) {
  // Only the components the property has are compared, so a case can list just those, such as
  // {0.5f} for an alpha. The tolerance absorbs float rounding in the interpolation.
  for (int i = 0; i < ComponentCount(p); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " [" << i << "]";
}

TEST_F(AnimatorTest, PropertiesFollowTheKeysThroughTheClip) {
  struct Case {
    float time;
    const char* path;
    AnimProperty property;
    AnimValue want;
  };
  // Values come from the two keys around the time. At 0.35 scale is 0.35 / 0.4 = 0.875 of the way,
  // so x is 0.8 + 0.4 * 0.875 = 1.15. The eased alpha at 0.1 has t = 0.25, and 3t² - 2t³ =
  // 0.15625. Colour at 0.3 is midway between its keys, and the alpha missing from the first key
  // counts as 1, so it gives 0.75.
  const Case cases[] = {
      {0, "", AnimProperty::Scale, {0.8f, 0.8f}},   // entering applies the first frame
      {0, "", AnimProperty::Colour, {1, 0, 0, 1}},  // before the first key it holds
      {0, "Icon", AnimProperty::Alpha, {0}},
      {0.1f, "", AnimProperty::Scale, {0.9f, 1.0f}},
      {0.1f, "Icon", AnimProperty::Alpha, {0.15625f}},   // eased: 0.25 in is 0.156
      {0.1f, "Icon", AnimProperty::Position, {5, -10}},  // keys are sorted by time
      {0.2f, "Icon", AnimProperty::Alpha, {0.5f}},
      {0.3f, "Icon", AnimProperty::Position, {10, -20}},
      {0.3f, "", AnimProperty::Colour, {0.5f, 0, 0.5f, 0.75f}},
      {0.35f, "", AnimProperty::Scale, {1.15f, 1.5f}},
  };
  for (const Case& c : cases) {
    // Play must restart In even though In is already current. Otherwise the times of successive
    // cases would add up, and c.time would no longer be the time within the clip.
    animator->Play("In");
    animator->Advance(c.time);
    ASSERT_TRUE(animator->IsInState("In"));
    std::string what = std::string(PropertyName(c.property)) + " of '" + c.path + "' at " + std::to_string(c.time);
    // An empty path has to find the panel itself, just as a track without a path animates the node
    // that carries the Animator.
    ExpectNear(Read(*panel->Find(c.path), c.property), c.want, c.property, what);
  }
}

TEST_F(AnimatorTest, AStateLeavesAtItsEndAndALoopingStateWraps) {
  // The 0.3 is a marker: it is neither value of Idle's first frame nor one that In writes, so the
  // later reading of 1 can come only from entering Idle.
  panel->alpha = 0.3f;  // In leaves the panel's alpha alone
  EXPECT_TRUE(animator->IsInState("In"));
  animator->Advance(0.39f);
  EXPECT_TRUE(animator->IsInState("In"));
  // Reaches 0.41, past In's length of 0.4. The extra 0.01 is not carried into Idle, as the state
  // time of 0.25 further down shows.
  animator->Advance(0.02f);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(panel->alpha, 1) << "Idle's first frame";
  // Idle is 1 second long, so 1.25 wraps to 0.25. Its alpha runs from 1 to 0.5, which gives 1 -
  // 0.5 * 0.25 = 0.875.
  animator->Advance(1.25f);
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_NEAR(animator->StateTime(), 0.25f, 1e-5f);
  EXPECT_NEAR(panel->alpha, 0.875f, 1e-5f);
}

// The window slows its frames while nothing but loops animate, so the frame loop must tell a
// state that plays once (a popup coming in or going out) from a loop or a state holding its end.
TEST_F(AnimatorTest, TheFrameLoopCountsStatesPlayingOnceButNotLoops) {
  FrameLoop loop(root);
  struct Step {
    float dt;
    const char* trigger;
    int playingOnce;  // as the frame advanced it
    const char* after;
  };
  // The count describes the state that was current when the frame began, while the name is read
  // after the frame. In the second step In goes from 0.1 to 0.45, passes its end at 0.4 and is
  // counted, though Idle is current afterwards. In the fourth, the looping Idle was current, so
  // the count is 0 although Out has been entered.
  const Step steps[] = {
      {0.1f, nullptr, 1, "In"},   {0.35f, nullptr, 1, "Idle"},  // In ends in this frame
      {0.5f, nullptr, 0, "Idle"}, {0.1f, "Close", 0, "Out"},    // left Idle as it advanced
      {0.1f, nullptr, 1, "Out"},  {0.2f, nullptr, 1, "Gone"},
      {0.1f, nullptr, 1, "Gone"},  // entered: its empty clip plays to its end now
      {0.1f, nullptr, 0, "Gone"},  // holding its end
  };
  int n = 0;
  for (const Step& s : steps) {
    // Adds the step's index to a failure message, since the steps share the same two checks.
    SCOPED_TRACE(n++);
    // The trigger is set before the tick because transitions are taken while the animator
    // advances, not when the trigger is set.
    if (s.trigger) animator->SetTrigger(s.trigger);
    loop.Tick(s.dt);
    EXPECT_EQ(loop.AnimatorsPlayingOnce(), s.playingOnce);
    EXPECT_EQ(animator->CurrentStateName(), s.after);
  }
  animator->SetTrigger("Reopen");
  loop.Tick(0.01f);  // Gone is over: Reopen enters In as it advances
  // In has most of its 0.4 seconds left here, so an active panel would be counted as 1. The 0
  // therefore comes from the inactive node and not from a finished state.
  panel->SetActive(false);
  loop.Tick(0.01f);
  EXPECT_EQ(loop.AnimatorsPlayingOnce(), 0) << "an inactive node's animator does not count";
}

TEST_F(AnimatorTest, TriggersStaySetUntilATransitionConsumesThemOrTheyAreReset) {
  animator->SetTrigger("Close");
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->IsInState("In")) << "In has no Close transition";
  EXPECT_TRUE(animator->IsTriggerSet("Close"));
  // With 0.1 already played this reaches 0.4, the end of In. Close is still set at this point, yet
  // the step stops in Idle: the transition that enters a state does not chain into the next one
  // within the same Advance.
  animator->Advance(0.3f);  // In ends: Idle
  EXPECT_TRUE(animator->IsInState("Idle"));
  animator->Advance(0.1f);  // the stale trigger fires now
  EXPECT_TRUE(animator->IsInState("Out"));
  EXPECT_FALSE(animator->IsTriggerSet("Close")) << "consumed";

  animator->Play("Idle");
  animator->SetTrigger("Close");
  // Set and reset with no Advance between them, so no transition has had a chance to use the
  // trigger.
  animator->ResetTrigger("Close");
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->IsInState("Idle"));

  animator->SetTrigger("Reopen");  // from any state, Idle included
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->IsInState("In"));
  // The 0.1 of the step that fired the transition is not spent in the new state, so In starts at
  // exactly 0.
  EXPECT_FLOAT_EQ(animator->StateTime(), 0);
  animator->Advance(0.1f);
  EXPECT_NEAR(animator->StateTime(), 0.1f, 1e-6f) << "a consumed trigger does not restart In again";

  // No Advance follows, so Close is still waiting when the panel is switched off and on. Enabling
  // must drop it and enter the default state again.
  animator->SetTrigger("Close");
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_FALSE(animator->IsTriggerSet("Close")) << "enabling starts over";
  EXPECT_TRUE(animator->IsInState("In"));
}

TEST_F(AnimatorTest, EndCallbacksRunOncePerEntryOfANonLoopingState) {
  std::vector<std::string> ended;
  // The state name is captured by value, because the loop variable is gone by the time the
  // callbacks run. All four states are watched, so an unwanted call for In or Idle would show up
  // in the list.
  for (const char* s : {"In", "Idle", "Out", "Gone"}) animator->OnStateEnd(s, [&ended, s] { ended.push_back(s); });
  animator->Advance(0.2f);
  animator->Play("Idle");  // In left before its end: no callback
  // Goes round Idle's one-second loop three times; wrapping does not count as an end.
  animator->Advance(3.0f);
  animator->Play("Out");
  animator->Advance(0.3f);  // Out ends, then Gone is entered
  animator->Advance(0.1f);  // Gone has no length: ends on its first step
  // Gone is now holding its end. This extra step checks that holding does not run the callback a
  // second time.
  animator->Advance(0.1f);
  EXPECT_EQ(ended, (std::vector<std::string>{"Out", "Gone"}));
  animator->Play("Gone");
  animator->Advance(0.1f);
  EXPECT_EQ(ended.size(), 3u) << "a new entry ends again";
}

TEST_F(AnimatorTest, AnEndCallbackThatChangesStateWinsOverTheExitTransition) {
  // Out also has an onEnd transition to Gone. The callback must run first, and the state it picks
  // must stand, or the animator would finish in Gone.
  animator->OnStateEnd("Out", [this] { animator->Play("Idle"); });
  animator->Play("Out");
  animator->Advance(0.5f);
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, ClipLengthsAreFoundByClipName) {
  struct Case {
    const char* clip;
    float length;
  };
  // Lookup goes by clip name, so "In" gives 0: that state's clip is called PopupIn. Idle's clip
  // has no name and is found under its state's name, with its length taken from the key at 1. An
  // unknown clip gives 0, not an error.
  const Case cases[] = {{"PopupIn", 0.4f}, {"PopupOut", 0.25f}, {"Idle", 1.0f},  // from its last key
                        {"Gone", 0},       {"In", 0},           {"Missing", 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(animator->GetClipLength(c.clip), c.length) << c.clip;
  // Playing an unknown state reports false and leaves the current state as it was.
  EXPECT_FALSE(animator->Play("Missing"));
  EXPECT_TRUE(animator->IsInState("In"));
}

TEST(AnimatorController, ReadsTheDocumentedFormatFromTextOrAParsedElement) {
  constexpr std::string_view json = R"({"default":"Idle","states":[
      {"name":"In","loop":false,"clip":{"length":0.3,"tracks":[
        {"property":"scale","path":"","keys":[[0,[0.8,0.8]],[0.3,[1,1]]]}]}},
      {"name":"Idle","loop":true},{"name":"Out"}],
    "transitions":[{"from":"In","to":"Idle","onEnd":true},{"from":"*","to":"Out","trigger":"Out"}]})";
  // The element only refers to data held by the parser, so the parser has to live through both
  // conversions below. simdjson also needs spare bytes after the text, which padded_string
  // provides.
  simdjson::dom::parser parser;
  simdjson::padded_string text(json);
  simdjson::dom::element element;
  ASSERT_EQ(parser.parse(text).get(element), simdjson::SUCCESS);
  std::string error;
  // Both overloads go through the same checks, so reading from text and reading from an already
  // parsed element cannot drift apart.
  for (auto c : {AnimatorController::FromJson(json, &error), AnimatorController::FromJson(element, &error)}) {
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->DefaultState()->name, "Idle");
    ASSERT_EQ(c->states.size(), 3u);
    EXPECT_TRUE(c->states[1].loop);
    ASSERT_EQ(c->states[0].clip.tracks.size(), 1u);
    EXPECT_EQ(c->states[0].clip.tracks[0].property, AnimProperty::Scale);
    EXPECT_EQ(c->states[0].clip.tracks[0].keys[1].value[1], 1.0f);
    ASSERT_EQ(c->transitions.size(), 2u);
    EXPECT_TRUE(c->transitions[0].onEnd);
    EXPECT_EQ(c->transitions[1].from, "*");
    EXPECT_EQ(c->transitions[1].trigger, "Out");
  }
}

TEST(AnimatorController, ErrorsNameWhatIsWrong) {
  // Wraps one track in the smallest valid document, a single state "A", so the track is the only
  // thing a case can get wrong.
  auto state = [](std::string track) { return R"({"states":[{"name":"A","clip":{"tracks":[)" + track + "]}}]}"; };
  struct Case {
    std::string json;
    std::string fragment;
  };
  // Each fragment is the part of the message that must locate the mistake: the index of the
  // transition, state, track or key, or the offending word. For the misspelt "trigers" the message
  // has to name that key, not merely say that a trigger is needed.
  const Case cases[] = {
      {R"({"states":[{"name":"A"}],"transitions":[{"from":"A","to":"B","trigger":"t"}]})",
       R"(transition 0: unknown state "B" in "to")"},
      {R"({"states":[{"name":"A"}],"transitions":[{"from":"Z","to":"A","trigger":"t"}]})",
       R"(transition 0: unknown state "Z" in "from")"},
      {R"({"states":[{"name":"A"}],"transitions":[{"to":"A"}]})", R"(transition 0: needs a "trigger" or "onEnd")"},
      {R"({"states":[{"name":"A"}],"transitions":[{"to":"A","trigers":"t"}]})", R"(unknown key "trigers")"},
      {state(R"({"property":"alpha","keys":[[0,1],{"value":1}]})"),
       R"(state "A", track 0, key 1: the key has no time)"},
      {state(R"({"property":"scale","keys":[[[1,1]]]})"), "key 0: the key has no time"},
      {state(R"({"property":"alpha","keys":[[0]]})"), "key 0: the key has no value"},
      {state(R"({"property":"rotation","keys":[[0,1]]})"), R"(bad property name "rotation")"},
      {state(R"({"keys":[[0,1]]})"), R"(track 0: has no "property")"},
      {state(R"({"property":"position","keys":[[0,[1]]]})"), "position values have 2 numbers, not 1"},
      {state(R"({"property":"colour","keys":[[0,1]]})"), "colour values are arrays"},
      {state(R"({"property":"alpha","ease":"bounce","keys":[[0,1]]})"), R"(bad ease "bounce")"},
      {state(R"({"property":"alpha","keys":[]})"), R"("keys" must be a list of at least one key)"},
      {R"({"default":"B","states":[{"name":"A"}]})", R"(default state "B" is not a state)"},
      {R"({"states":[{"name":"A"},{"name":"A"}]})", R"(two states are named "A")"},
      {R"({"states":[{"loop":true}]})", R"(state 0: has no "name")"},
      {R"({"states":[]})", "no states"},
      {R"({"default":"A"})", R"("states" must be a list)"},
      {R"({"states":[{"name":"A",}]})", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(AnimatorController::FromJson(c.json, &error)) << c.json;
    // Searches for the fragment anywhere in the message, so the surrounding wording can change
    // without breaking a case.
    EXPECT_NE(error.find(c.fragment), std::string::npos) << "got: " << error << "\nwanted: " << c.fragment;
  }
}

}  // namespace
