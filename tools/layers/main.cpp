// pellumo-layers: holds the include graph of src/ and app/ against the table of floors (see
// LayerCheck.h). Exits 0 when the floors hold, 1 when an include or a file breaks them or the
// largest strongly connected set is over its bound, 2 on misuse or a faulty table.
#include <fstream>
#include <iostream>
#include <sstream>

#include "CommandLine.h"
#include "LayerCheck.h"

int main(int argc, char** argv) {
  CLI::App app("Checks the game's includes against its floors", "pellumo-layers");
  pellumo::cli::Configure(app);
  std::string root;
  std::string tablePath;
  std::optional<size_t> maxKnot;
  app.add_option("root", root, "the source tree (holding src/ and app/)")->required();
  app.add_option("--table", tablePath, "the table of floors (default: <root>/tools/layers/floors.txt)");
  app.add_option("--max-knot", maxKnot, "the bound on the largest strongly connected set (default: the table's)");
  if (auto done = pellumo::cli::Parse(app, argc, argv)) return *done;
  if (tablePath.empty()) tablePath = root + "/tools/layers/floors.txt";

  std::ifstream in(tablePath);
  if (!in) {
    std::cerr << "pellumo-layers: cannot read the table " << tablePath << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> problems;
  const pellumo::layers::Table table = pellumo::layers::ParseTable(text.str(), tablePath, problems);
  if (!problems.empty()) {
    for (const std::string& p : problems) std::cerr << p << "\n";
    return 2;
  }
  const pellumo::layers::Report report = pellumo::layers::Check(root, table, maxKnot);
  pellumo::layers::Print(report, std::cout);
  return report.Passed() ? 0 : 1;
}
