#pragma once
// What the pack records and the pack system use of the running game: the managers they work
// with and the game actions they take (save, pay coins). Main implements it and hands
// itself to PackSystem::Init, so the packs never see the root object. A record uses only the
// part below the managers (a header, the date, the tracking record, coins).
#include <cstdint>
#include <string>

class BundleStore;
class EventTracker;
class GameClock;
class GameStates;
class PackAccess;
class PackDownloads;
class StickerAccess;
struct GameConfig;
struct PackHeaderData;
class TrackingData;
namespace ADVFramework {
class Node;
}

class PackHost {
 public:
  virtual BundleStore& Assets() = 0;
  virtual GameClock& Clock() = 0;
  virtual GameStates& States() = 0;
  virtual PackAccess& Packs() = 0;
  virtual StickerAccess& Stickers() = 0;
  virtual EventTracker& Tracking() = 0;
  virtual const GameConfig& Config() const = 0;
  // Null while the first scene has none.
  virtual PackDownloads* Downloads() = 0;
  // Saves the player record, the current pack with its stickers, and the tracking data.
  virtual void Save() = 0;
  // Pays (or, negative, spends) coins: tracked, shown at `objPos`, saved.
  virtual void AddCoin(int val, ADVFramework::Node* objPos) = 0;
  // The player's coins now.
  virtual int Coins() const = 0;
  // The device reports a connection (a download can be tried).
  virtual bool InternetAvailable() const = 0;

  // The catalogue's header of a pack; null for a pack it does not list.
  virtual const PackHeaderData* PackHeader(int64_t packId) = 0;
  // Today's date, "dd-MM-yyyy", by the game's clock.
  virtual std::string RealDateText() const = 0;
  // The tracking record the coins earned are counted in.
  virtual TrackingData& Tracked() = 0;

 protected:
  ~PackHost() = default;
};
