#pragma once
// Finds the children a view's code needs, by path, when the view is set up. Every missing
// child is collected, so one message lists them all:
//   ViewBinding bind(root);
//   title_ = bind.Require<Text>("Panel/Title");
//   close_ = bind.Require<Button>("Panel/Close");
//   if (!bind.Check()) return;   // "Home: missing Panel/Title (component missing), Panel/Close"
// Pair it with TemplateLibrary::Validate and the same paths to catch a template that lacks
// them when it is loaded rather than when it is shown.
#include <string>
#include <string_view>
#include <vector>

#include "framework/scene/Node.h"

namespace ADVFramework {

class ViewBinding {
 public:
  explicit ViewBinding(Node& root) : root_(root) {}

  Node* RequireChild(std::string_view path) {
    Node* n = root_.Find(path);
    if (!n) missing_.emplace_back(path);
    return n;
  }
  // The behaviour B on the child at `path`; a child without one counts as missing.
  template <class B>
  B* Require(std::string_view path) {
    Node* n = root_.Find(path);
    B* b = n ? n->GetBehaviour<B>() : nullptr;
    if (!n) missing_.emplace_back(path);
    else if (!b) missing_.push_back(std::string(path) + " (component missing)");
    return b;
  }

  bool Ok() const { return missing_.empty(); }
  const std::vector<std::string>& Missing() const { return missing_; }
  // "" when everything was found.
  std::string Error() const;
  // False (with the message logged and copied to `error`) when something is missing.
  bool Check(std::string* error = nullptr) const;

 private:
  Node& root_;
  std::vector<std::string> missing_;
};

}  // namespace ADVFramework
