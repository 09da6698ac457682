// pellumo-soak: the crash soak (see Soak.h). Exits 0 when no damage was found.
#include <cstdio>
#include <iostream>
#include <string>

#include "Soak.h"

// Turns the command-line flags into soak options, runs the whole soak in one blocking call, then
// condenses its result into a summary line and an exit status: 1 for damage, 2 for unusable
// arguments.
int main(int argc, char** argv) {
  pellumo::soak::SoakOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Captures `i` by reference, so taking a value also moves the loop past it: with `--seed 7` at
    // 1 and 2, `i` becomes 2 here and 3 at the next pass. A flag that comes last yields an empty
    // string, which for `--game` is caught after the loop.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--iterations") o.iterations = std::stoi(next());
    else if (a == "--seed") o.seed = static_cast<uint32_t>(std::stoul(next()));
    else if (a == "--game") o.game = next();
    else if (a == "--work") o.workDir = next();
    else if (a == "--max-commands") o.maxCommands = std::stoi(next());
    else {
      std::cerr << "usage: pellumo-soak --game PELLUMO [--iterations N] [--seed S] [--work DIR] [--max-commands N]\n";
      return 2;
    }
  }
  if (o.game.empty()) {
    std::cerr << "pellumo-soak: --game PELLUMO is needed\n";
    return 2;
  }
  // `std::endl` flushes each line, so progress shows at once even when output goes to a pipe or
  // file.
  o.progress = [](const std::string& line) { std::cout << line << std::endl; };
  const pellumo::soak::SoakResult r = pellumo::soak::RunSoak(o);
  char line[768];
  // `snprintf` cuts the text at 767 characters plus the terminator. The failure comes last, so a
  // long one loses its tail while the counts stay whole.
  std::snprintf(line, sizeof line,
                "soak: %d iterations (%d killed with a command under way, %d of them mid-download, %d during a buy "
                "that was saved, %d during an answer that was saved, %d during a gift claim that was saved; %d quit; "
                "%d new players), %d commands, %d right answers, %d gifts claimed, %d records checked, at most %d "
                "temporary files and a %lld-byte log, in %.1f s: %s",
                r.iterations, r.kills, r.killsMidWrite, r.buysUnderWaySaved, r.answersUnderWaySaved,
                r.giftsUnderWaySaved, r.quits, r.freshStarts, r.commands, r.answers, r.giftsClaimed, r.recordsChecked,
                r.maxTempFiles, static_cast<long long>(r.maxWalBytes), r.seconds,
                r.failure.empty() ? "no damage" : r.failure.c_str());
  std::cout << line << std::endl;
  return r.failure.empty() ? 0 : 1;
}
