/*
 * Checks the include structure of a source tree against a table of ranked floors. ParseTable turns
 * the table's text into a Table and collects faults in the caller's list. Check then reads the
 * #include lines under src and app, joins files into components, tests each include between
 * components against the floors, and looks for cycles in the resulting graph. What it finds goes
 * into a Report, which Print writes out. Floors are passed around as pointers into the Table, so
 * the Table must outlive a check and stay unchanged during it.
 */
#include "LayerCheck.h"

#include <fnmatch.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>

namespace pellumo::layers {
namespace fs = std::filesystem;

namespace {

bool Matches(const std::string& glob, const std::string& text) {
  // No FNM_PATHNAME: "src/data/*" takes the folder's subfolders too.
  return ::fnmatch(glob.c_str(), text.c_str(), 0) == 0;
}

// Without a '#', find gives npos and substr keeps the whole line. "up a b # why" gives three
// words; a blank or comment-only line gives none, which ParseTable skips.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line.substr(0, line.find('#')));
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole string must be a number that fits T: "3x", an empty string and an overflowing value
// give nothing, and so does "-1" for an unsigned T.
template <typename T>
std::optional<T> Number(const std::string& s) {
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A line's first word is either a rule or a floor's name, so no floor may take one of these. A
// rule added to ParseTable must be added here too.
const std::set<std::string> kRules = {"floor", "siblings", "interface", "up", "max-knot", "library"};

}  // namespace

// The pointer points into floors, so adding a floor can invalidate it.
const Floor* Table::FindFloor(const std::string& name) const {
  for (const Floor& f : floors)
    if (f.name == name) return &f;
  return nullptr;
}

const Floor* Table::FloorOf(const std::string& path) const {
  for (const Placement& p : placements)
    if (Matches(p.glob, path)) return FindFloor(p.floor);
  return nullptr;
}

// A faulty line is reported and left out, and parsing goes on, so one run names the faults of the
// whole table.
Table ParseTable(const std::string& text, const std::string& tableName, std::vector<std::string>& problems) {
  Table t;
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  auto problem = [&](size_t index, const std::string& what) {
    problems.push_back(tableName + ":" + std::to_string(index + 1) + ": " + what);
  };
  // The floors first, so that the other rules may name a floor declared further down.
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto w = Words(lines[i]);
    if (w.empty() || w[0] != "floor") continue;
    // The word count is tested first, since w[1] exists only if the line is long enough.
    const auto rank = w.size() == 3 ? Number<int>(w[1]) : std::nullopt;
    if (!rank) {
      problem(i, "a floor is \"floor <rank> <name>\"");
    } else if (kRules.count(w[2])) {
      problem(i, "\"" + w[2] + "\" is a rule's name, not a floor's");
    } else if (t.FindFloor(w[2])) {
      problem(i, "floor " + w[2] + " is declared twice");
    } else if (std::any_of(t.floors.begin(), t.floors.end(), [&](const Floor& f) { return f.rank == *rank; })) {
      // Ranks are unique so that two different floors are always one above the other; Check relies
      // on that order.
      problem(i, "two floors of rank " + w[1]);
    } else {
      t.floors.push_back({*rank, w[2]});
    }
  }
  auto floorNamed = [&](size_t i, const std::string& name) {
    if (t.FindFloor(name)) return true;
    problem(i, "no floor is named " + name);
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto w = Words(lines[i]);
    if (w.empty() || w[0] == "floor") continue;
    const std::string& rule = w[0];
    if (rule == "siblings") {
      if (w.size() != 2) problem(i, "\"siblings <floor>\"");
      else if (floorNamed(i, w[1])) t.siblings.insert(w[1]);
    } else if (rule == "interface") {
      if (w.size() != 2) problem(i, "\"interface <header path>\"");
      else t.interfaces.insert(w[1]);
    } else if (rule == "up") {
      if (w.size() != 3) {
        problem(i, "\"up <from floor> <to floor>\"");
      } else if (floorNamed(i, w[1]) && floorNamed(i, w[2])) {
        // Check consults ups only for includes that climb, so a pair going down or staying level
        // would have no effect.
        if (t.FindFloor(w[2])->rank <= t.FindFloor(w[1])->rank) problem(i, w[2] + " is not above " + w[1]);
        else t.ups.insert({w[1], w[2]});
      }
    } else if (rule == "max-knot") {
      // A later max-knot line replaces an earlier one.
      const auto n = w.size() == 2 ? Number<size_t>(w[1]) : std::nullopt;
      if (!n) problem(i, "\"max-knot <number of components>\"");
      else t.maxKnot = *n;
    } else if (rule == "library") {
      if (w.size() != 3) {
        problem(i, "\"library <floor> <header glob>\"");
      } else if (floorNamed(i, w[1])) {
        // Lines with the same glob are merged into one library, because Check stops at the first
        // glob that matches and would not see floors kept in a second entry.
        auto it =
            std::find_if(t.libraries.begin(), t.libraries.end(), [&](const Library& l) { return l.glob == w[2]; });
        if (it == t.libraries.end()) t.libraries.push_back({w[2], {w[1]}});
        else it->floors.insert(w[1]);
      }
    } else if (t.FindFloor(rule)) {
      if (w.size() != 2) problem(i, "a placement is \"<floor> <path glob>\"");
      else t.placements.push_back({rule, w[1]});
    } else {
      problem(i, "\"" + rule + "\" is neither a rule nor a floor");
    }
  }
  return t;
}

namespace {

struct Include {
  int line = 0;
  bool quoted = false;
  std::string name;  // as written
};

struct SourceFile {
  std::string path;       // repo-relative
  std::string component;  // the path without its extensions
  std::vector<Include> includes;
};

// Only the last extension counts, so "config.h.in" is taken for its ".in".
bool IsSource(const fs::path& p) {
  static const std::set<std::string> kExt = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp", ".in"};
  return kExt.count(p.extension().string()) > 0;
}

// Cuts at the first dot after the last slash, so "src/a.b/c.test.cpp" becomes "src/a.b/c". A
// header and source of the same name in one folder thus become one node of the graph.
std::string ComponentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Lines are matched one by one without preprocessing, so an include inside an inactive #if counts
// too. The final sort makes the result independent of directory order; it also settles which file
// decides a component's floor and which include is named first for an edge.
std::vector<SourceFile> ReadSources(const fs::path& root) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<SourceFile> files;
  for (const char* top : {"src", "app"}) {
    std::error_code ec;
    if (!fs::is_directory(root / top, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root / top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file() || !IsSource(it->path())) continue;
      SourceFile f;
      // Gives paths such as "src/data/a.h", with forward slashes on every platform, the form the
      // globs and interface paths are compared with.
      f.path = it->path().lexically_relative(root).generic_string();
      f.component = ComponentOf(f.path);
      std::ifstream in(it->path());
      int n = 0;
      for (std::string line; std::getline(in, line);) {
        ++n;
        std::smatch m;
        if (std::regex_search(line, m, kInclude)) f.includes.push_back({n, m[1] == "\"", m[2]});
      }
      files.push_back(std::move(f));
    }
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

// The strongly connected sets of the graph (Tarjan's, without recursion), each sorted; largest
// first, and among sets of one size the one whose first member sorts first.
std::vector<std::vector<std::string>> ConnectedSets(const std::map<std::string, std::set<std::string>>& edges) {
  // index is the order in which nodes are first visited; low is the smallest index a node is known
  // to reach among those still on the stack.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> sets;
  int next = 0;
  // Stands for one suspended recursive call: at is the next edge to follow. The iterators point
  // into edges, which must not change meanwhile.
  struct Frame {
    std::string node;
    std::set<std::string>::const_iterator at, end;
  };
  for (const auto& [start, _] : edges) {
    if (index.count(start)) continue;
    std::vector<Frame> calls;
    auto enter = [&](const std::string& v) {
      index[v] = low[v] = next++;
      stack.push_back(v);
      onStack.insert(v);
      // Throws if a node has no entry, so every target of an edge must also be a key of the map.
      const auto& out = edges.at(v);
      calls.push_back({v, out.begin(), out.end()});
    };
    enter(start);
    while (!calls.empty()) {
      Frame& f = calls.back();
      if (f.at != f.end) {
        // The name is copied and the iterator advanced before enter, whose push_back may move the
        // frames and leave f dangling. Nothing may use f after that call.
        const std::string w = *f.at++;
        if (!index.count(w)) enter(w);
        else if (onStack.count(w)) low[f.node] = std::min(low[f.node], index[w]);
        continue;
      }
      const std::string v = f.node;
      calls.pop_back();
      // Hands the finished node's low to its caller, as a return from recursion would.
      if (!calls.empty()) low[calls.back().node] = std::min(low[calls.back().node], low[v]);
      // Only the first-visited node of a set keeps low equal to index. With a -> b, b -> c and c
      // -> b the indexes are 0, 1, 2; c gets low 1 and stays on the stack, then b closes the set
      // {b, c}, and a forms its own.
      if (low[v] != index[v]) continue;
      std::vector<std::string> set;
      std::string w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack.erase(w);
        set.push_back(w);
      } while (w != v);
      std::sort(set.begin(), set.end());
      sets.push_back(std::move(set));
    }
  }
  std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
  });
  return sets;
}

std::string Quote(const Include& inc) { return inc.quoted ? inc.name : "<" + inc.name + ">"; }

}  // namespace

Report Check(const fs::path& root, const Table& table, std::optional<size_t> maxKnot) {
  Report r;
  // A bound passed by the caller overrides the table's.
  r.bound = maxKnot ? maxKnot : table.maxKnot;
  const std::vector<SourceFile> files = ReadSources(root);
  std::set<std::string> paths;
  for (const SourceFile& f : files) paths.insert(f.path);

  // Each component's floor, from its files; files of one component that disagree are a fault of
  // the table.
  std::map<std::string, const Floor*> floorOf;
  std::map<std::string, std::string> decidedBy;
  for (const SourceFile& f : files) {
    const Floor* floor = table.FloorOf(f.path);
    if (!floor) {
      r.problems.push_back(f.path + ": no floor (no placement of the table matches it)");
      // If this is the component's first file, the null stays for the whole component, and the
      // floor rules are then skipped for its includes.
      floorOf.emplace(f.component, nullptr);
      continue;
    }
    // emplace keeps the first entry, so the file whose path sorts first decides and later files
    // are compared with it.
    auto [it, fresh] = floorOf.emplace(f.component, floor);
    if (fresh) {
      decidedBy[f.component] = f.path;
    } else if (it->second && it->second != floor) {
      r.problems.push_back(f.path + ": floor " + floor->name + ", but " + decidedBy[f.component] +
                           " of the same component is on floor " + it->second->name);
    }
  }
  for (const std::string& iface : table.interfaces)
    if (!paths.count(iface)) r.problems.push_back(iface + ": named as an interface, but there is no such file");

  std::map<std::string, std::set<std::string>> edges;
  std::map<std::pair<std::string, std::string>, std::string> firstSite;  // where an edge is first included
  // Gives even a component without includes an entry, which ConnectedSets needs and the component
  // count relies on.
  for (const SourceFile& f : files) edges[f.component];
  for (const SourceFile& f : files) {
    const Floor* from = floorOf[f.component];
    for (const Include& inc : f.includes) {
      std::string target;
      if (inc.quoted) {
        // As the compiler looks: beside the including file, then from the source root.
        for (const fs::path& c : {fs::path(FolderOf(f.path)) / inc.name, fs::path("src") / inc.name}) {
          // Resolves ".." in the text alone: "src/ui/../data/a.h" becomes "src/data/a.h". Only
          // files that ReadSources found can match.
          const std::string p = c.lexically_normal().generic_string();
          if (paths.count(p)) {
            target = p;
            break;
          }
        }
      }
      const std::string where = f.path + ":" + std::to_string(inc.line) + ": includes " + Quote(inc);
      // Angle includes always end up here, as do quoted ones found in neither place. A header that
      // matches no library glob is accepted.
      if (target.empty()) {
        // From outside the tree: the standard library, or a library the table keeps to some floors.
        for (const Library& lib : table.libraries) {
          if (!Matches(lib.glob, inc.name)) continue;
          if (from && !lib.floors.count(from->name)) {
            std::string kept;
            for (const std::string& fl : lib.floors) kept += (kept.empty() ? "" : ", ") + fl;
            r.problems.push_back(where + " (floor " + from->name + " -> " + lib.glob + ", a library kept to floor " +
                                 kept + ")");
          }
          break;
        }
        continue;
      }
      const std::string to = ComponentOf(target);
      // A source including its own header makes no edge, so a set of one component is never a
      // cycle.
      if (to == f.component) continue;
      // The edge is recorded before the floors are tested, so permitted includes count towards
      // cycles too.
      edges[f.component].insert(to);
      firstSite.emplace(std::make_pair(f.component, to), f.path + ":" + std::to_string(inc.line));
      const Floor* toFloor = floorOf[to];
      if (!from || !toFloor) continue;  // said above, once per file
      const std::string floors = " (floor " + from->name + " -> floor " + toFloor->name + ")";
      // Climbing needs an "up" for exactly this pair of floors; going down is free. On a
      // "siblings" floor, a target in another folder must be an interface, and a subfolder counts
      // as another folder.
      if (toFloor->rank > from->rank) {
        if (!table.ups.count({from->name, toFloor->name})) r.problems.push_back(where + floors);
      } else if (toFloor == from && table.siblings.count(from->name) && FolderOf(to) != FolderOf(f.component) &&
                 !table.interfaces.count(target)) {
        r.problems.push_back(where + floors + " from another folder, not an interface");
      }
    }
  }
  r.components = edges.size();
  const std::vector<std::vector<std::string>> sets = ConnectedSets(edges);
  if (!sets.empty()) r.knot = sets.front();
  for (const std::vector<std::string>& set : sets) {
    // The sets come largest first, so the first single component ends the search.
    if (set.size() < 2) break;
    Knot k{set, {}};
    const std::set<std::string> members(set.begin(), set.end());
    // Lists one include per edge inside the set. firstSite.at cannot miss, since each edge was
    // stored together with its site.
    for (const std::string& from : set)
      for (const std::string& to : edges.at(from))
        if (members.count(to)) k.ties.push_back(firstSite.at({from, to}) + " -> " + to);
    std::sort(k.ties.begin(), k.ties.end());
    r.knots.push_back(std::move(k));
  }
  return r;
}

void Print(const Report& r, std::ostream& out) {
  for (const std::string& p : r.problems) out << p << "\n";
  out << "largest strongly connected set: " << r.knot.size() << " of " << r.components << " components";
  if (r.bound) out << " (bound " << *r.bound << ")";
  if (r.knot.size() < 2) {
    out << ", no cycle\n";
  } else {
    out << "\n";
    for (const std::string& m : r.knot) out << "  " << m << "\n";
    out << "every strongly connected set of more than one component, with the includes that tie it:\n";
    for (const Knot& k : r.knots) {
      out << "  " << k.members.size() << " components:\n";
      for (const std::string& t : k.ties) out << "    " << t << "\n";
    }
  }
  // The bound is dereferenced below, so KnotTooLarge may be true only when a bound is set.
  if (r.KnotTooLarge())
    out << "the largest strongly connected set has " << r.knot.size() << " components, more than the bound of "
        << *r.bound << "\n";
  if (r.Passed()) out << "the floors hold\n";
  else if (!r.problems.empty()) out << r.problems.size() << " includes or files break the floors\n";
}

}  // namespace pellumo::layers
