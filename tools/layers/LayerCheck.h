#pragma once
// The include graph of the game's sources held against one table of floors.
//
// A component is a header with its source: a repo-relative path without its extensions
// ("src/core/Main" for Main.h, Main.cpp). Each file takes its floor from the first placement whose
// glob matches its path, and a component's files share one floor. An include may go down a floor
// or stay on its own; it may go up only where the table allows that reach. On a floor whose
// components are siblings (systems, say), one may include another folder's component only through
// a header the table names as an interface. Headers from outside the tree (libraries) may be
// included only from the floors the table names for them. The largest strongly connected set of
// components is measured and held to a bound.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pellumo::layers {

struct Floor {
  int rank = 0;
  std::string name;
};

struct Placement {
  std::string floor;
  std::string glob;  // over the repo-relative path of a file; '*' also matches '/'
};

// Headers from outside the tree (a library's) that only the named floors may include.
struct Library {
  std::string glob;  // over the included name, as written between <> or ""
  std::set<std::string> floors;
};

struct Table {
  std::vector<Floor> floors;
  std::set<std::string> siblings;
  std::vector<Placement> placements;
  std::set<std::string> interfaces;                   // repo-relative header paths
  std::set<std::pair<std::string, std::string>> ups;  // (from, to) reaches allowed upwards
  std::vector<Library> libraries;
  std::optional<size_t> maxKnot;

  const Floor* FindFloor(const std::string& name) const;
  // The floor of a repo-relative file path: the first placement that matches, or none.
  const Floor* FloorOf(const std::string& path) const;
};

// Reads a table. Each mistake in it (an unknown rule, a floor named but never declared, a rank
// or bound that is not a number) is said in `problems` as "<tableName>:<line>: ..."; the table
// is usable only when there are none.
Table ParseTable(const std::string& text, const std::string& tableName, std::vector<std::string>& problems);

// A strongly connected set of more than one component, and the includes that tie it: each
// include from one member to another (the first place a member includes another), any of which
// a fix may cut.
struct Knot {
  std::vector<std::string> members;  // sorted
  std::vector<std::string> ties;     // "<file>:<line> -> <component>", sorted
};

struct Report {
  std::vector<std::string> problems;  // each offending include, each file without a floor, ...
  size_t components = 0;
  std::vector<std::string> knot;  // the largest strongly connected set, sorted
  std::vector<Knot> knots;        // every set of more than one component, largest first
  std::optional<size_t> bound;    // the bound it was held to, if any
  bool KnotTooLarge() const { return bound && knot.size() > *bound; }
  bool Passed() const { return problems.empty() && !KnotTooLarge(); }
};

// Checks the sources under `root`/src and `root`/app. A bound given here takes the place of the
// table's.
Report Check(const std::filesystem::path& root, const Table& table, std::optional<size_t> maxKnot = std::nullopt);

// Writes the report as the check's output: the problems, one a line, then the largest strongly
// connected set (its size, then its members one a line), every set of more than one component
// with the includes that tie it, and the verdict.
void Print(const Report& report, std::ostream& out);

}  // namespace pellumo::layers
