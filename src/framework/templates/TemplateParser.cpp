/*
 * Turns the JSON text of a view template into a ViewTemplate tree, checking every key and value on
 * the way. Parse runs simdjson and hands the root to a Reader, which walks the nodes recursively
 * and fills in TemplateNode fields. A component key becomes a function stored on the node, to be
 * run later on a live Node, so nothing is built while reading. Tables of fields pair each key with
 * a reader that checks the value and queues a setter. Faults are collected with their path and
 * reading goes on, so one parse can report several; a single fault makes the result null.
 */
#include "framework/templates/TemplateParser.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <sstream>
#include <type_traits>
#include <utility>

#include "framework/anim/Animator.h"
#include "framework/layout/ContentSizeFitter.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/layout/HorizontalLayoutGroup.h"
#include "framework/layout/ScreenFit.h"
#include "framework/layout/VerticalLayoutGroup.h"
#include "framework/scene/Node.h"
#include "framework/templates/Palette.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/CanvasGroup.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ParticleSystem.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "platform/JsonInput.h"

namespace ADVFramework {

namespace {

using simdjson::SUCCESS;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// One spelling allowed in the JSON and the enum value it stands for.
template <class E>
using Name = std::pair<std::string_view, E>;
// A view that owns nothing. The field tables keep such views in their closures, so a table passed
// here has to live as long as they do; those below are at namespace scope.
template <class E>
using Names = std::span<const Name<E>>;

// The order of the entries in these tables is also the order in which ReadEnum lists the allowed
// words, here "left, center, right".
const Name<HAlign> kHAlign[]{{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}};
const Name<VAlign> kVAlign[]{{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}};
const Name<ChildAlignment> kAlignment[]{
    {"upper-left", ChildAlignment::UpperLeft},       {"upper-center", ChildAlignment::UpperCenter},
    {"upper-right", ChildAlignment::UpperRight},     {"middle-left", ChildAlignment::MiddleLeft},
    {"middle-center", ChildAlignment::MiddleCenter}, {"middle-right", ChildAlignment::MiddleRight},
    {"lower-left", ChildAlignment::LowerLeft},       {"lower-center", ChildAlignment::LowerCenter},
    {"lower-right", ChildAlignment::LowerRight}};
const Name<GridLayoutGroup::Constraint> kConstraint[]{
    {"flexible", GridLayoutGroup::Constraint::Flexible},
    {"fixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
    {"fixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}};
const Name<ContentSizeFitter::FitMode> kFit[]{{"unconstrained", ContentSizeFitter::FitMode::Unconstrained},
                                              {"preferred", ContentSizeFitter::FitMode::PreferredSize}};

// Declared ahead because a Field's read function takes a Reader, while Reader::Component in turn
// takes Fields.
class Reader;

// The node's behaviour of that kind, added when it has none (two keys that set up one behaviour).
template <class B>
B& Own(Node& n) {
  // "safeArea" and "maxSize" both set up a RectFit. Whichever key comes first adds it and the
  // other finds it here, so their order in the JSON does not matter.
  if (B* b = n.GetBehaviour<B>()) return *b;
  return *n.AddBehaviour<B>();
}

// A component is read key by key into setters, applied to the behaviour once it is added,
// so the defaults stay those of the behaviour itself.
template <class B>
using Setters = std::vector<std::function<void(B&)>>;

// One key of a component. `read` checks the value and queues a setter when it is good; on a bad
// value it records an error and queues nothing.
template <class B>
struct Field {
  std::string_view key;
  std::function<void(Reader&, element, const std::string&, Setters<B>&)> read;
};

// Walks one JSON document and gathers its errors. It keeps references to the resolver and the
// palette source, so it must not outlive the call that was given them.
class Reader {
 public:
  Reader(std::string file, const TemplateParser::Resolver& resolve, const TemplateParser::PaletteSource& palette)
      : file_(std::move(file)), resolve_(resolve), paletteSource_(palette) {}

  // Parse judges success by this list alone: a reader that refuses a value without adding an entry
  // would let a faulty template through.
  std::vector<std::string> errors;

  // Gives messages such as "menu.json: children[0].text.wrap: expected true or false". It returns
  // void, which is why bool readers write `return Error(...), false`.
  void Error(const std::string& path, const std::string& what) { errors.push_back(file_ + ": " + path + ": " + what); }

  bool Read(element e, const std::string& path, float& out) {
    double d;
    // get_double also takes whole numbers, so 12 and 12.5 are both accepted. On failure `out`
    // keeps its old value, as in the other scalar readers.
    if (e.get_double().get(d) != SUCCESS) return Error(path, "expected a number"), false;
    out = static_cast<float>(d);
    return true;
  }
  bool Read(element e, const std::string& path, int& out) {
    int64_t i;
    // simdjson types a number by the way it is written, so 2.5 is refused and so is 2.0.
    if (e.get_int64().get(i) != SUCCESS) return Error(path, "expected a whole number"), false;
    out = static_cast<int>(i);
    return true;
  }
  bool Read(element e, const std::string& path, bool& out) {
    if (e.get_bool().get(out) != SUCCESS) return Error(path, "expected true or false"), false;
    return true;
  }
  bool Read(element e, const std::string& path, std::string& out) {
    std::string_view s;
    if (e.get_string().get(s) != SUCCESS) return Error(path, "expected a string"), false;
    // Copies the characters, because the view points into the parser's memory, which is gone once
    // Parse returns.
    out = s;
    return true;
  }
  // `shape` only changes the wording of the error, for pairs that mean [w,h] or [min,max]. The
  // array must hold exactly two numbers whatever the shape says.
  bool Read(element e, const std::string& path, Vec2& out, const char* shape = "[x,y]") {
    array a;
    double x, y;
    if (e.get_array().get(a) != SUCCESS || a.size() != 2 || a.at(0).get_double().get(x) != SUCCESS ||
        a.at(1).get_double().get(y) != SUCCESS)
      return Error(path, std::string("expected ") + shape), false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
  }
  bool Read(element e, const std::string& path, Color& out) {
    static const char* kShape = "expected \"#rrggbb\", \"#rrggbbaa\", \"@name\", [r,g,b] or [r,g,b,a]";
    std::string_view s;
    array a;
    if (e.get_string().get(s) == SUCCESS) {
      // FromPalette reports its own failure, so its result goes straight back and the general
      // shape message is not added on top.
      if (s.starts_with('@')) return FromPalette(path, s, &Palette::colors, "a colour", out);
      auto c = Palette::ParseHex(s);
      if (!c) return Error(path, kShape), false;
      out = *c;
      return true;
    }
    if (e.get_array().get(a) == SUCCESS && (a.size() == 3 || a.size() == 4)) {
      // Alpha starts at 1 for the three-number form: [1, 0.5, 0] becomes {1, 0.5, 0, 1}. The
      // numbers are stored as given, with no scaling from 0-255 and no clamping.
      float c[4] = {0, 0, 0, 1};
      size_t i = 0;
      for (element v : a) {
        double d;
        if (v.get_double().get(d) != SUCCESS) return Error(path, kShape), false;
        c[i++] = static_cast<float>(d);
      }
      out = {c[0], c[1], c[2], c[3]};
      return true;
    }
    return Error(path, kShape), false;
  }
  // A single number sets all four sides. In the object form a side that is not named keeps the
  // value `out` came in with, so {"left": 8} changes the left side only.
  bool Read(element e, const std::string& path, Padding& out) {
    double all;
    object o;
    if (e.get_double().get(all) == SUCCESS) {
      float a = static_cast<float>(all);
      out = {a, a, a, a};
      return true;
    }
    if (e.get_object().get(o) != SUCCESS) return Error(path, "expected a number or {left,right,top,bottom}"), false;
    bool ok = true;
    for (auto f : o) {
      std::string at = path + "." + std::string(f.key);
      float* side = f.key == "left"     ? &out.left
                    : f.key == "right"  ? &out.right
                    : f.key == "top"    ? &out.top
                    : f.key == "bottom" ? &out.bottom
                                        : nullptr;
      // Read stands before `&& ok` so that each remaining side is still checked and reported after
      // an earlier one has failed.
      if (!side) ok = false, Error(at, "unknown key");
      else ok = Read(f.value, at, *side) && ok;
    }
    return ok;
  }
  // A font size: a number, or "@name" for one of the palette's sizes.
  bool ReadFontSize(element e, const std::string& path, float& out) {
    std::string_view s;
    if (e.get_string().get(s) == SUCCESS && s.starts_with('@'))
      return FromPalette(path, s, &Palette::sizes, "a font size", out);
    // A string without "@", such as "12", also arrives here and is refused, with a message that
    // names both accepted forms.
    double d;
    if (e.get_double().get(d) != SUCCESS) return Error(path, "expected a number or \"@name\""), false;
    out = static_cast<float>(d);
    return true;
  }
  // A font key, or "@preset" for the font of one of the palette's font presets.
  bool ReadFont(element e, const std::string& path, std::string& out) {
    std::string_view s;
    if (e.get_string().get(s) == SUCCESS && s.starts_with('@'))
      return FromPalette(path, s, &Palette::fonts, "a font preset", out);
    // Both a plain font key and a value that is no string end up here; the string reader takes the
    // first and reports the second.
    return Read(e, path, out);
  }

  template <class E>
  bool ReadEnum(element e, const std::string& path, Names<E> names, E& out) {
    std::string_view s;
    if (e.get_string().get(s) == SUCCESS)
      for (auto& [n, v] : names)
        if (n == s) return out = v, true;
    // Reached when no word matched exactly (case counts) or the value is no string. The list comes
    // from the table, so a new entry shows up in the message by itself.
    std::string list;
    for (auto& [n, v] : names) list += (list.empty() ? "" : ", ") + std::string(n);
    return Error(path, "expected one of " + list), false;
  }

  // Does all checking now and returns the function that later adds the behaviour to a node. It
  // returns null only when the value is not an object; an empty object gives a function that adds
  // the behaviour with its defaults. After a bad key it still returns one, but the recorded error
  // makes Parse drop the whole template.
  template <class B>
  std::function<void(Node&)> Component(element e, const std::string& path, const std::vector<Field<B>>& fields) {
    object o;
    if (e.get_object().get(o) != SUCCESS) return Error(path, "expected an object"), nullptr;
    // Held by shared_ptr so that the setters outlive this Reader and copies of the returned
    // function share one list. The function only reads the list, so it can run for many nodes.
    auto sets = std::make_shared<Setters<B>>();
    for (auto f : o) {
      std::string at = path + "." + std::string(f.key);
      auto it = std::find_if(fields.begin(), fields.end(), [&](auto& fd) { return fd.key == f.key; });
      if (it == fields.end()) Error(at, "unknown key");
      else it->read(*this, f.value, at, *sets);
    }
    // Setters run in the order of the JSON, so when a key is given twice the last good value wins.
    return [sets](Node& n) {
      B* b = n.AddBehaviour<B>();
      for (auto& s : *sets) s(*b);
    };
  }

  void ReadNode(element e, const std::string& path, TemplateNode& out);

 private:
  template <class B>
  std::function<void(Node&)> Edges(element e, const std::string& path);
  std::function<void(Node&)> Shapes(element e, const std::string& path);
  void ReadRect(element e, const std::string& path, RectFields& out);
  void ReadReference(object o, const std::string& path, TemplateNode& out);
  bool ReadComponent(std::string_view key, element value, const std::string& path, TemplateNode& out);
  // Keeps paths free of a leading dot at the root: "" and "rect" give "rect", "children[0]" and
  // "rect" give "children[0].rect".
  std::string Prefix(const std::string& path, std::string_view key) const {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }

  // Looks "@name" up in one of the palette's tables; the palette is asked for on first use.
  template <class T>
  bool FromPalette(const std::string& path, std::string_view ref, std::map<std::string, T, std::less<>> Palette::*table,
                   const char* what, T& out) {
    // Marked as asked before the call, so a source that fails is not tried again. Later "@" values
    // in this template reuse the reason saved in paletteWhy_.
    if (!paletteAsked_) {
      paletteAsked_ = true;
      if (paletteSource_) palette_ = paletteSource_(&paletteWhy_);
      else paletteWhy_ = "no palette was given";
    }
    const std::string quoted = "\"" + std::string(ref) + "\"";
    if (!palette_) return Error(path, quoted + " needs the palette: " + paletteWhy_), false;
    auto& names = (*palette_).*table;
    // Drops the "@", so "@accent" looks for "accent". The map's std::less<> comparison lets the
    // view be searched without building a string.
    auto it = names.find(ref.substr(1));
    if (it == names.end()) return Error(path, quoted + " is not " + what + " in " + palette_->file), false;
    out = it->second;
    return true;
  }

  std::string file_;
  const TemplateParser::Resolver& resolve_;
  const TemplateParser::PaletteSource& paletteSource_;
  bool paletteAsked_ = false;
  // Null both before the first "@" value and after a failed request; paletteAsked_ tells the two
  // apart.
  std::shared_ptr<const Palette> palette_;
  std::string paletteWhy_;
};

// A field stored straight into a member (which may be a base class's).
template <class B, class M>
Field<B> Member(std::string_view key, M member) {
  // M is left free instead of being `T B::*` because &LayoutGroup::padding has the base class's
  // type even when B is HorizontalLayoutGroup.
  return {key, [member](Reader& r, element e, const std::string& path, Setters<B>& out) {
            // The value's type is taken from the member, and that type picks the Read overload at
            // compile time: a float member expects a number, a Color member a colour. A member of
            // a new type needs a Read overload of its own.
            std::remove_cvref_t<decltype(std::declval<B&>().*member)> v{};
            if (r.Read(e, path, v)) out.push_back([member, v](B& b) { b.*member = v; });
          }};
}

template <class B, class M, class E, size_t N>
Field<B> EnumMember(std::string_view key, M member, const Name<E> (&table)[N]) {
  // Only the view is captured, not the entries, so the table must outlive the field.
  Names<E> names(table);
  return {key, [member, names](Reader& r, element e, const std::string& path, Setters<B>& out) {
            E v{};
            if (r.ReadEnum(e, path, names, v)) out.push_back([member, v](B& b) { b.*member = v; });
          }};
}

// A field read by one of the Reader's own readers (font sizes, fonts, pairs with their own shape).
template <class B, class M, class V>
Field<B> ReadMember(std::string_view key, M member, bool (Reader::*read)(element, const std::string&, V&)) {
  // V is deduced from the reader that is passed in. This lets a float member accept "@name"
  // through ReadFontSize, where Member would choose the plain number reader.
  return {key, [member, read](Reader& r, element e, const std::string& path, Setters<B>& out) {
            V v{};
            if ((r.*read)(e, path, v)) out.push_back([member, v](B& b) { b.*member = v; });
          }};
}

template <class B>
Field<B> PairMember(std::string_view key, Vec2 B::*member, const char* shape) {
  // Captures the `shape` pointer, not its text, so pass a string literal: the fields are kept in
  // static tables.
  return {key, [member, shape](Reader& r, element e, const std::string& path, Setters<B>& out) {
            Vec2 v;
            if (r.Read(e, path, v, shape)) out.push_back([member, v](B& b) { b.*member = v; });
          }};
}

// A number that must be at least `min`, or above it when `strict`.
template <class B, class T>
Field<B> BoundedMember(std::string_view key, T B::*member, T min, bool strict = false) {
  return {key, [member, min, strict](Reader& r, element e, const std::string& path, Setters<B>& out) {
            T v{};
            if (!r.Read(e, path, v)) return;
            // With a minimum of 0, "rate" accepts 0 and refuses -1 with "expected at least 0",
            // while the strict "lifetime" refuses 0 too with "expected more than 0".
            if (strict ? !(v > min) : !(v >= min)) {
              // The stream prints a float bound as "0", where std::to_string would give
              // "0.000000".
              std::ostringstream bound;
              bound << "expected " << (strict ? "more than " : "at least ") << min;
              return r.Error(path, bound.str());
            }
            out.push_back([member, v](B& b) { b.*member = v; });
          }};
}

// The fields shared by the horizontal and vertical groups. B has to be spelled out in each call,
// since the members belong to base classes and say nothing of the behaviour to be added.
template <class B>
std::vector<Field<B>> LinearLayoutFields() {
  return {Member<B>("padding", &LayoutGroup::padding),
          EnumMember<B>("childAlignment", &LayoutGroup::childAlignment, kAlignment),
          Member<B>("spacing", &LinearLayoutGroup::spacing),
          Member<B>("controlChildWidth", &LinearLayoutGroup::controlChildWidth),
          Member<B>("controlChildHeight", &LinearLayoutGroup::controlChildHeight),
          Member<B>("expandChildWidth", &LinearLayoutGroup::expandChildWidth),
          Member<B>("expandChildHeight", &LinearLayoutGroup::expandChildHeight),
          Member<B>("columnBreak", &LinearLayoutGroup::columnBreak),
          Member<B>("columnGap", &LinearLayoutGroup::columnGap)};
}

// Returns false only for a key that is no component. A known key with a bad value reports its
// error and still returns true, otherwise ReadNode would call it an unknown key as well. The
// static tables are built on the first call and shared by later parses on whatever thread, so they
// must stay read-only.
bool Reader::ReadComponent(std::string_view key, element v, const std::string& path, TemplateNode& out) {
  static const std::vector<Field<Text>> text{Member<Text>("text", &Text::text),
                                             ReadMember<Text>("font", &Text::font, &Reader::ReadFont),
                                             ReadMember<Text>("fontSize", &Text::fontSize, &Reader::ReadFontSize),
                                             Member<Text>("color", &Text::color),
                                             EnumMember<Text>("hAlign", &Text::hAlign, kHAlign),
                                             EnumMember<Text>("vAlign", &Text::vAlign, kVAlign),
                                             Member<Text>("wrap", &Text::wrap),
                                             Member<Text>("fit", &Text::fit)};
  static const std::vector<Field<Image>> image{
      Member<Image>("sprite", &Image::sprite), Member<Image>("color", &Image::color),
      Member<Image>("preserveAspect", &Image::preserveAspect), Member<Image>("cornerRadius", &Image::cornerRadius),
      Member<Image>("raycastTarget", &Image::raycastTarget)};
  static const std::vector<Field<Button>> button{Member<Button>("interactable", &Button::interactable)};
  static const std::vector<Field<ScrollView>> scroll{Member<ScrollView>("content", &ScrollView::contentPath),
                                                     Member<ScrollView>("vertical", &ScrollView::vertical),
                                                     Member<ScrollView>("horizontal", &ScrollView::horizontal)};
  // "alpha" is set through SetAlpha and not by storing a member, so it needs a reader written out
  // by hand.
  static const std::vector<Field<CanvasGroup>> group{
      {"alpha",
       [](Reader& r, element e, const std::string& p, Setters<CanvasGroup>& s) {
         float a;
         if (r.Read(e, p, a)) s.push_back([a](CanvasGroup& g) { g.SetAlpha(a); });
       }},
      Member<CanvasGroup>("interactable", &CanvasGroup::interactable),
      Member<CanvasGroup>("blocksRaycasts", &CanvasGroup::blocksRaycasts)};
  static const std::vector<Field<HorizontalLayoutGroup>> hlayout = LinearLayoutFields<HorizontalLayoutGroup>();
  static const std::vector<Field<VerticalLayoutGroup>> vlayout = LinearLayoutFields<VerticalLayoutGroup>();
  // "spacing" is a Vec2 here, written [x,y], unlike the single number of the linear groups.
  static const std::vector<Field<GridLayoutGroup>> grid{
      Member<GridLayoutGroup>("padding", &LayoutGroup::padding),
      EnumMember<GridLayoutGroup>("childAlignment", &LayoutGroup::childAlignment, kAlignment),
      Member<GridLayoutGroup>("cellSize", &GridLayoutGroup::cellSize),
      Member<GridLayoutGroup>("spacing", &GridLayoutGroup::spacing),
      EnumMember<GridLayoutGroup>("constraint", &GridLayoutGroup::constraint, kConstraint),
      Member<GridLayoutGroup>("constraintCount", &GridLayoutGroup::constraintCount)};
  static const std::vector<Field<ContentSizeFitter>> fitter{
      EnumMember<ContentSizeFitter>("horizontal", &ContentSizeFitter::horizontal, kFit),
      EnumMember<ContentSizeFitter>("vertical", &ContentSizeFitter::vertical, kFit)};

  using PS = ParticleSystem;
  // BoundedMember deduces T from both the member and the bound, so the literal must match the
  // member's type: 0 for an int, 0.0f for a float. Anything else does not compile.
  static const std::vector<Field<PS>> particles{
      BoundedMember<PS>("burst", &PS::burst, 0),
      BoundedMember<PS>("rate", &PS::rate, 0.0f),
      BoundedMember<PS>("duration", &PS::duration, 0.0f),
      Member<PS>("playOnEnable", &PS::playOnEnable),
      BoundedMember<PS>("maxParticles", &PS::maxParticles, 0),
      BoundedMember<PS>("lifetime", &PS::lifetime, 0.0f, true),
      PairMember<PS>("speed", &PS::speed, "[min,max]"),
      Member<PS>("direction", &PS::direction),
      BoundedMember<PS>("spread", &PS::spread, 0.0f),
      PairMember<PS>("gravity", &PS::gravity, "[x,y]"),
      PairMember<PS>("area", &PS::area, "[w,h]"),
      BoundedMember<PS>("startSize", &PS::startSize, 0.0f),
      BoundedMember<PS>("endSize", &PS::endSize, 0.0f),
      Member<PS>("startColor", &PS::startColor),
      Member<PS>("endColor", &PS::endColor),
      Member<PS>("startAlpha", &PS::startAlpha),
      Member<PS>("endAlpha", &PS::endAlpha),
      Member<PS>("roundness", &PS::roundness),
      Member<PS>("glyph", &PS::glyph),
      ReadMember<PS>("font", &PS::font, &Reader::ReadFont),
      {"seed", [](Reader& r, element e, const std::string& p, Setters<PS>& s) {
         // Read as 64 bits because the upper half of the uint32 range does not fit the int reader.
         // The range check comes before the cast: -1 and 4294967296 are refused instead of
         // wrapping to other seeds.
         int64_t seed;
         if (e.get_int64().get(seed) != SUCCESS || seed < 0 || seed > UINT32_MAX)
           return r.Error(p, "expected a whole number from 0 to 4294967295");
         s.push_back([seed](PS& ps) { ps.SetSeed(static_cast<uint32_t>(seed)); });
       }}};

  // Stays empty when the value was faulty. The check before push_back keeps it out of the list, as
  // calling an empty std::function throws.
  std::function<void(Node&)> add;
  if (key == "text") add = Component(v, path, text);
  else if (key == "image") add = Component(v, path, image);
  else if (key == "button") add = Component(v, path, button);
  else if (key == "scroll") add = Component(v, path, scroll);
  else if (key == "canvasGroup") add = Component(v, path, group);
  else if (key == "hlayout") add = Component(v, path, hlayout);
  else if (key == "vlayout") add = Component(v, path, vlayout);
  else if (key == "grid") add = Component(v, path, grid);
  else if (key == "fitter") add = Component(v, path, fitter);
  else if (key == "particles") add = Component(v, path, particles);
  else if (key == "animator") {
    // The controller parses its own part of the JSON; its reason is reported under the path of the
    // "animator" key.
    std::string why;
    auto controller = AnimatorController::FromJson(v, &why);
    if (!controller) Error(path, why);
    else {
      // One read-only controller is shared by all nodes built from this template, while each of
      // them gets an Animator of its own.
      auto shared = std::make_shared<const AnimatorController>(std::move(*controller));
      add = [shared](Node& n) { n.AddBehaviour<Animator>()->SetController(shared); };
    }
  } else if (key == "safeArea" || key == "bleed") {
    add = key == "safeArea" ? Edges<RectFit>(v, path) : Edges<Bleed>(v, path);
  } else if (key == "maxSize") {
    // [w, h], 0 for no limit on that side; with "safeArea" on the same node, one fit does both.
    Vec2 most;
    if (Read(v, path, most, "[w,h]")) add = [most](Node& n) { Own<RectFit>(n).maxSize = most; };
  } else if (key == "shapes") {
    add = Shapes(v, path);
  } else {
    return false;
  }
  // Components are stored, and so can be run, in the order of their keys in the JSON.
  if (add) out.components.push_back(std::move(add));
  return true;
}

// true (every side), or the sides: ["top", "bottom"].
template <class B>
std::function<void(Node&)> Reader::Edges(element e, const std::string& path) {
  bool all;
  std::array<bool, 4> sides{};  // top, right, bottom, left
  array a;
  if (e.get_bool().get(all) == SUCCESS) {
    // `false` is a valid value: the behaviour is still set up, with all four sides off. An empty
    // list does the same.
    sides.fill(all);
  } else if (e.get_array().get(a) == SUCCESS) {
    size_t i = 0;
    for (element side : a) {
      std::string_view s;
      const std::string at = path + "[" + std::to_string(i++) + "]";
      // Maps a side to its place in `sides`, so ["top", "bottom"] gives {true, false, true,
      // false}. A value that is no string gets -1, like an unknown word.
      int k = side.get_string().get(s) != SUCCESS ? -1
              : s == "top"                        ? 0
              : s == "right"                      ? 1
              : s == "bottom"                     ? 2
              : s == "left"                       ? 3
                                                  : -1;
      if (k < 0) return Error(at, "expected one of top, right, bottom, left"), nullptr;
      sides[static_cast<size_t>(k)] = true;
    }
  } else {
    return Error(path, "expected true, false or a list of sides"), nullptr;
  }
  return [sides](Node& n) {
    B& b = Own<B>(n);
    // Writes all four flags, so a side left out of the list is turned off whatever the behaviour's
    // default is.
    b.top = sides[0], b.right = sides[1], b.bottom = sides[2], b.left = sides[3];
  };
}

// {"tall": {...}, "landscape": {...}}: each shape's rect fields, activity, text size and layout
// values.
std::function<void(Node&)> Reader::Shapes(element e, const std::string& path) {
  object shapes;
  if (e.get_object().get(shapes) != SUCCESS) return Error(path, "expected an object of shapes"), nullptr;
  // Filled once here and shared by the returned function, which copies it into the ShapeRules of
  // each node it runs on.
  auto rules = std::make_shared<std::map<ScreenShape, ShapeOverride>>();
  for (auto shapeField : shapes) {
    const std::string at = path + "." + std::string(shapeField.key);
    auto shape = ShapeNamed(std::string(shapeField.key));
    if (!shape) {
      Error(at, "expected a shape: phone, tall, tablet or landscape");
      // Skips only this shape; the remaining ones are still checked and their errors reported.
      continue;
    }
    object o;
    if (shapeField.value.get_object().get(o) != SUCCESS) {
      Error(at, "expected an object");
      continue;
    }
    // Creates the rule on first mention, so even an empty object leaves an entry for its shape.
    ShapeOverride& rule = (*rules)[*shape];
    for (auto f : o) {
      const std::string fat = at + "." + std::string(f.key);
      if (f.key == "rect") {
        RectFields r;
        ReadRect(f.value, fat, r);
        // Copies all six fields, the unset ones included, so the rule still shows which parts of
        // the rect the shape gave.
        rule.anchorMin = r.anchorMin, rule.anchorMax = r.anchorMax, rule.pivot = r.pivot, rule.pos = r.pos;
        rule.size = r.size, rule.scale = r.scale;
      } else if (f.key == "active") {
        bool b;
        if (Read(f.value, fat, b)) rule.active = b;
      } else if (f.key == "maxSize") {
        Vec2 v;
        if (Read(f.value, fat, v, "[w,h]")) rule.maxSize = v;
      } else if (f.key == "fontSize") {
        float size;
        if (ReadFontSize(f.value, fat, size)) rule.fontSize = size;
      } else if (f.key == "padding") {
        Padding p;
        if (Read(f.value, fat, p)) rule.padding = p;
      } else if (f.key == "spacing") {
        // A linear group's number, or a grid's [x,y].
        float d;
        Vec2 v;
        // The kind of value picks the field: 8 sets `spacing`, [8, 4] sets `cellSpacing`. Anything
        // else goes to the pair reader and gets its message.
        if (f.value.is_number()) {
          if (Read(f.value, fat, d)) rule.spacing = d;
        } else if (Read(f.value, fat, v)) {
          rule.cellSpacing = v;
        }
      } else if (f.key == "columnBreak") {
        std::string name;
        if (Read(f.value, fat, name)) rule.columnBreak = name;
      } else if (f.key == "columnGap") {
        float gap;
        if (Read(f.value, fat, gap)) rule.columnGap = gap;
      } else if (f.key == "childAlignment") {
        ChildAlignment a;
        // The explicit Names<...> is needed because template deduction does not look through the
        // conversion from an array to a span.
        if (ReadEnum(f.value, fat, Names<ChildAlignment>(kAlignment), a)) rule.childAlignment = a;
      } else if (f.key == "cellSize") {
        Vec2 v;
        if (Read(f.value, fat, v, "[w,h]")) rule.cellSize = v;
      } else if (f.key == "constraintCount") {
        int c;
        if (Read(f.value, fat, c)) rule.constraintCount = c;
      } else {
        // This list is written by hand: a key added to the branches above has to be added here
        // too.
        Error(fat,
              "unknown key (a shape may give rect, active, maxSize, fontSize, padding, spacing, columnBreak, "
              "columnGap, childAlignment, cellSize, constraintCount)");
      }
    }
  }
  return [rules](Node& n) { n.AddBehaviour<ShapeRules>()->rules = *rules; };
}

// Fills only the fields that are given and leaves the others without a value, so that "not given"
// differs from a zero pair.
void Reader::ReadRect(element e, const std::string& path, RectFields& out) {
  std::string_view word;
  if (e.get_string().get(word) == SUCCESS && word == "fill") {
    RectTransform fill = RectTransform::Fill();
    // Positional, so it depends on the order of the members in RectFields. "fill" says nothing
    // about scale, which stays unset.
    out = {fill.anchorMin, fill.anchorMax, fill.pivot, fill.anchoredPosition, fill.sizeDelta, std::nullopt};
    return;
  }
  object o;
  if (e.get_object().get(o) != SUCCESS) return Error(path, "expected an object or \"fill\"");
  for (auto f : o) {
    std::string at = path + "." + std::string(f.key);
    // Points at the field to fill, which is written only after the pair was read; a bad value
    // leaves it unset.
    std::optional<Vec2>* slot = f.key == "anchorMin"   ? &out.anchorMin
                                : f.key == "anchorMax" ? &out.anchorMax
                                : f.key == "pivot"     ? &out.pivot
                                : f.key == "pos"       ? &out.pos
                                : f.key == "size"      ? &out.size
                                : f.key == "scale"     ? &out.scale
                                                       : nullptr;
    Vec2 v;
    if (!slot) Error(at, "unknown key");
    else if (Read(f.value, at, v, f.key == "size" ? "[w,h]" : "[x,y]")) *slot = v;
  }
}

void Reader::ReadReference(object o, const std::string& path, TemplateNode& out) {
  std::string name;
  element ref;
  // When "template" is no string, Read has reported it and the rest of the node is left unchecked.
  if (o["template"].get(ref) != SUCCESS || !Read(ref, Prefix(path, "template"), name)) return;
  for (auto f : o) {
    std::string at = Prefix(path, f.key);
    if (f.key == "template") continue;
    if (f.key == "name") Read(f.value, at, out.name);
    else if (f.key == "active") {
      bool b;
      if (Read(f.value, at, b)) out.active = b;
    } else if (f.key == "alpha") {
      float a;
      if (Read(f.value, at, a)) out.alpha = a;
    } else if (f.key == "rect") ReadRect(f.value, at, out.rect);
    else Error(at, "not allowed on a template reference (put it in the referenced template)");
  }
  // Resolved after the other keys, so their errors are reported even when the referenced template
  // cannot be used.
  std::string why;
  out.ref = resolve_(name, &why);
  if (!out.ref) Error(Prefix(path, "template"), "cannot use \"" + name + "\": " + why);
}

void Reader::ReadNode(element e, const std::string& path, TemplateNode& out) {
  object o;
  // The root's path is empty, which would leave a gap in the message.
  const std::string here = path.empty() ? "(root)" : path;
  if (e.get_object().get(o) != SUCCESS) return Error(here, "expected an object");
  // Tested before the loop so that a reference is recognised wherever the key stands in the
  // object; it allows far fewer keys than a full node.
  if (o["template"].error() == SUCCESS) return ReadReference(o, path, out);
  // Only the root may go without a name, as Parse gives it the template's own.
  if (o["name"].error() != SUCCESS && !path.empty()) Error(here, "has no \"name\"");
  bool hasLayout = false;
  for (auto f : o) {
    std::string at = Prefix(path, f.key);
    if (f.key == "name") Read(f.value, at, out.name);
    else if (f.key == "active") {
      bool b;
      // Like alpha and tint below, this is stored only when the key is present and valid, and
      // otherwise stays as TemplateNode starts it.
      if (Read(f.value, at, b)) out.active = b;
    } else if (f.key == "alpha") {
      float a;
      if (Read(f.value, at, a)) out.alpha = a;
    } else if (f.key == "tint") {
      Color c;
      if (Read(f.value, at, c)) out.tint = c;
    } else if (f.key == "rect") ReadRect(f.value, at, out.rect);
    else if (f.key == "children") {
      array kids;
      if (f.value.get_array().get(kids) != SUCCESS) {
        Error(at, "expected an array");
        continue;
      }
      size_t i = 0;
      for (element kid : kids) {
        // The child is added first and filled in place. The reference from back() holds during the
        // recursion because that call grows the child's own list, not this one.
        out.children.emplace_back();
        ReadNode(kid, at + "[" + std::to_string(i++) + "]", out.children.back());
      }
    } else {
      bool layout = f.key == "hlayout" || f.key == "vlayout" || f.key == "grid";
      // The second layout is still read after this error, so faults inside it show up in the same
      // report.
      if (layout && hasLayout) Error(at, "a node has at most one of hlayout, vlayout, grid");
      hasLayout = hasLayout || layout;
      if (!ReadComponent(f.key, f.value, at, out)) Error(at, "unknown key");
    }
  }
}

}  // namespace

std::shared_ptr<ViewTemplate> TemplateParser::Parse(std::string_view json, const std::string& name,
                                                    const std::string& file, const Resolver& resolve,
                                                    std::string* error, const PaletteSource& palette) {
  // Owns the parsed document. Elements and string views taken from it are valid only until Parse
  // returns, so the values kept in the template must be copies.
  simdjson::dom::parser parser;
  element root;
  if (!platform::ParseJson(parser, json, platform::JsonTop::Any, root, error, file + ": not valid JSON: ", ""))
    return nullptr;
  auto out = std::make_shared<ViewTemplate>();
  out->name = name;
  out->file = file;
  Reader reader(file, resolve, palette);
  // The empty path is what marks the root for ReadNode.
  reader.ReadNode(root, "", out->root);
  // One error is enough to discard the tree, so a caller never gets a partly read template.
  if (!reader.errors.empty()) {
    if (error) {
      // Replaces whatever the caller's string held. Messages are joined by line breaks, with none
      // after the last.
      error->clear();
      for (auto& e : reader.errors) *error += (error->empty() ? "" : "\n") + e;
    }
    return nullptr;
  }
  // A root that is a reference is left alone: its name stays empty when the reference gives none.
  if (out->root.name.empty() && !out->root.ref) out->root.name = name;
  return out;
}

}  // namespace ADVFramework
