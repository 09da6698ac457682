#pragma once
// The social network connection: login, sharing a link and inviting friends, over the platform's
// social service (the devkit's test network in this build; without one every operation reports
// failure). Each operation
// answers its callback once, from the kit's answer (in a later frame). While a dialog is open
// the app leaving the foreground for it is not a suspension.
#include <functional>
#include <string>

class SystemHost;
namespace platform {
class ISocialSdk;
}

class FBHandler {
 public:
  // Takes the platform's social service and readies it.
  void Init(SystemHost& inMain);
  bool IsProcessingFB() const { return processing > 0; }
  bool IsLoggedIn() const;
  // A social service exists on this platform.
  bool IsAvailable() const { return sdk != nullptr; }
  const std::string& UserId() const { return userId; }

  // Asks the player to log in; on success the connection is tracked, the first one opens the
  // reward popup, and the game backend logs in with it. `done` gets whether it worked.
  void Login(std::function<void(bool loggedIn)> done = {});
  void Logout();
  // Shares `url` with the game's share texts; `done(true)` only when the post went through.
  void ShareLink(const std::string& url, std::function<void(bool shared)> done);
  // Opens the friend picker, leaving out the friends invited before; `done` gets the number of
  // friends newly invited (0 when the player cancelled or it failed), who are remembered.
  void InviteFriends(std::function<void(int invited)> done);

 private:
  SystemHost* main = nullptr;
  platform::ISocialSdk* sdk = nullptr;
  int processing = 0;
  std::string userId;
};
