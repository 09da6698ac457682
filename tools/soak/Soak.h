#pragma once
// The crash soak. Each iteration starts the game's QA driver on one data folder (the dev content
// server in this process, so packs download), sends it a random run of commands (buy or play a
// pack, answer its questions and the popups they bring, frames and simulated time, pause and
// resume, the network going and coming, state), and either quits it or kills it
// with SIGKILL at a random moment, often while a command is under way. Then, before the next
// start, it checks the data folder as it was left:
//  - the save store passes SQLite's integrity check and every record parses as its record type,
//    with no record set aside as unreadable;
//  - the coins, each pack's level, the bought packs and the claimed gifts are those of the last
//    acknowledged command, or those the command under way when the game died would have made, and
//    they move together (each save is one transaction): the saved coins are exactly the
//    acknowledged ones plus the pay of each question the saved packs moved on by and of each gift
//    saved as claimed, less the price of a pack taken by the command under way; no claimed gift
//    without its coins, no level without its pay and no pay without its level;
//  - no more temporary files are left in the content folder than downloads could be under way,
//    (and the content version floor's), and the store's log stays within its bound.
// Every `freshEvery` iterations the data folder starts anew (a new player: the first run copies
// the shipped files and downloads again).
#include <cstdint>
#include <functional>
#include <string>

namespace pellumo::soak {

struct SoakOptions {
  int iterations = 200;
  uint32_t seed = 1;
  std::string game;      // the pellumo executable
  std::string workDir;   // empty: a temporary folder, removed afterwards when all went well
  int maxCommands = 12;  // per start
  int maxKillDelayUs = 30000;
  int freshEvery = 25;  // iterations between new data folders
  std::function<void(const std::string&)> progress;
};

struct SoakResult {
  int iterations = 0;
  int kills = 0;                 // iterations that ended with SIGKILL, a command under way
  int killsMidWrite = 0;         // of those, kills that left a download's temporary file
  int buysUnderWaySaved = 0;     // kills during a buy whose pack was saved all the same
  int answers = 0;               // right answers acknowledged
  int answersUnderWaySaved = 0;  // kills during an answer whose next level was saved all the same
  int giftsClaimed = 0;          // gift claims acknowledged
  int giftsUnderWaySaved = 0;    // kills during a claim whose gift (and coins) were saved all the same
  int quits = 0;
  int freshStarts = 0;
  int commands = 0;
  int recordsChecked = 0;
  int maxTempFiles = 0;
  int tempFilesSeen = 0;
  int64_t maxWalBytes = 0;
  double seconds = 0;
  std::string failure;  // the first damage found; empty when none
};

SoakResult RunSoak(const SoakOptions& options);

}  // namespace pellumo::soak
