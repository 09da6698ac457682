/*
 * Plays a social service inside the process. LogIn, Share and InviteFriends each keep the caller's
 * callback in a member and open a dialog by setting dialog_; Accept or Cancel then moves that
 * callback into the due_ queue together with its result and closes the dialog. Init, Graph and
 * refused calls skip the dialog and queue their answer directly. Poll is the one place where
 * queued answers run, so a host has to keep calling it. The login state, with its expiry, decides
 * what Graph and InviteFriends answer.
 */
#include "platform/devkit/TestSocialNetwork.h"

#include <algorithm>

#include "platform/JsonText.h"

namespace platform::devkit {

namespace {
// Wraps the appending helper so that it can be used inside a string expression. Graph writes no
// quotes around the values itself and relies on the result carrying them.
std::string JsonQuote(std::string_view s) {
  std::string out;
  AppendJsonString(out, s);
  return out;
}
}  // namespace

std::string_view TestSocialDialogName(TestSocialDialog dialog) {
  switch (dialog) {
    case TestSocialDialog::Login:
      return "Login";
    case TestSocialDialog::Share:
      return "Share";
    case TestSocialDialog::FriendPicker:
      return "FriendPicker";
    default:
      return "None";
  }
}

TestSocialNetwork::TestSocialNetwork(TestSocialOptions options) : options_(std::move(options)) {}

// Reads 0 without a clock, which is why IsLoggedIn tests options_.now itself before it compares
// times.
double TestSocialNetwork::Now() const { return options_.now ? options_.now() : 0; }

void TestSocialNetwork::Init(std::function<void(bool)> done) {
  // The flag is set inside the queued answer, so IsInitialized() stays false until Poll runs, and
  // is already true when the callback is called.
  Answer([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done(true);
  });
}

// The expiry moment itself counts as expired: a login at 1000 with tokenSeconds 60 holds at 1059
// and is gone at 1060.
bool TestSocialNetwork::IsLoggedIn() const { return loggedIn_ && (!options_.now || Now() < expires_); }

SocialToken TestSocialNetwork::AccessToken() const {
  if (!IsLoggedIn()) return {};
  SocialToken t;
  t.token = "devkit-token-" + options_.playerId;
  t.userId = options_.playerId;
  t.expiresUnix = static_cast<int64_t>(expires_);
  t.permissions = permissions_;
  return t;
}

void TestSocialNetwork::LogIn(const std::vector<std::string>& permissions,
                              std::function<void(const SocialLogin&)> done) {
  // Refusing here protects the first caller: going on would overwrite loginDone_, and that caller
  // would never get an answer.
  if (dialog_ != TestSocialDialog::None) {
    Answer([done = std::move(done)] {
      SocialLogin r;
      r.error = "a dialog is already open";
      if (done) done(r);
    });
    return;
  }
  dialog_ = TestSocialDialog::Login;
  // Kept before the player answers, so the host can show them through Permissions() while the
  // dialog is open; AccessToken copies them later.
  permissions_ = permissions;
  loginDone_ = std::move(done);
}

// Takes effect at once, not at the next Poll. An open dialog and answers already queued stay as
// they are.
void TestSocialNetwork::LogOut() {
  loggedIn_ = false;
  expires_ = 0;
}

// The response is worked out during the call and only delivered by Poll, so a LogOut in between
// does not change it.
void TestSocialNetwork::Graph(const GraphRequest& request, std::function<void(const GraphResponse&)> done) {
  GraphResponse r;
  if (!IsLoggedIn()) {
    r.error = "not logged in";
  } else if (request.path == "/me") {
    r.ok = true;
    r.json = "{\"id\":" + JsonQuote(options_.playerId) + ",\"name\":" + JsonQuote(options_.playerName) + "}";
  } else if (request.path == "/me/friends") {
    r.ok = true;
    r.json = "{\"data\":[";
    // The comma goes before each entry but the first, so no friends give {"data":[]} and two
    // friends give one comma between the objects.
    for (size_t i = 0; i < options_.friends.size(); ++i)
      r.json += (i ? "," : "") + std::string("{\"id\":") + JsonQuote(options_.friends[i].id) +
                ",\"name\":" + JsonQuote(options_.friends[i].name) + "}";
    r.json += "]}";
  } else {
    r.error = "unknown path " + request.path;
  }
  Answer([r, done = std::move(done)] {
    if (done) done(r);
  });
}

void TestSocialNetwork::InviteFriends(const AppInvite& invite, std::function<void(const AppInviteResult&)> done) {
  if (dialog_ != TestSocialDialog::None || !IsLoggedIn()) {
    // The reason is fixed now because dialog_ may have changed by the time Poll runs the answer.
    // An open dialog is named first when both reasons hold.
    const std::string why = dialog_ != TestSocialDialog::None ? "a dialog is already open" : "not logged in";
    Answer([why, done = std::move(done)] {
      AppInviteResult r;
      r.error = why;
      if (done) done(r);
    });
    return;
  }
  dialog_ = TestSocialDialog::FriendPicker;
  invite_ = invite;
  offered_.clear();
  for (const TestFriend& f : options_.friends)
    if (std::find(invite.excludeIds.begin(), invite.excludeIds.end(), f.id) == invite.excludeIds.end())
      offered_.push_back(f);
  // picked_ runs parallel to offered_, index for index, so the two must be rebuilt together;
  // Accept reads both with the same index.
  picked_.assign(offered_.size(), false);
  inviteDone_ = std::move(done);
}

// Needs no login, unlike InviteFriends; an open dialog is the sole reason for refusal.
void TestSocialNetwork::Share(const ShareLink& link, std::function<void(const ShareResult&)> done) {
  if (dialog_ != TestSocialDialog::None) {
    Answer([done = std::move(done)] {
      ShareResult r;
      r.error = "a dialog is already open";
      if (done) done(r);
    });
    return;
  }
  dialog_ = TestSocialDialog::Share;
  share_ = link;
  shareDone_ = std::move(done);
}

// The index counts within offered_, not within the full friend list: with the first friend
// excluded, index 0 is the second one. An index past the end is ignored.
void TestSocialNetwork::ToggleFriend(size_t index) {
  if (dialog_ == TestSocialDialog::FriendPicker && index < picked_.size()) picked_[index] = !picked_[index];
}

bool TestSocialNetwork::Accept() {
  switch (dialog_) {
    case TestSocialDialog::Login: {
      // The flag and the expiry must be set before AccessToken() is called, as it returns an empty
      // token while IsLoggedIn() is false.
      loggedIn_ = true;
      expires_ = Now() + options_.tokenSeconds;
      SocialLogin r;
      r.outcome = SocialOutcome::Success;
      r.token = AccessToken();
      Answer([r, done = std::move(loginDone_)] {
        if (done) done(r);
      });
      break;
    }
    case TestSocialDialog::Share: {
      ShareResult r;
      r.outcome = SocialOutcome::Success;
      // Incremented before use, so the first post is "post-1" and Posts() matches the latest
      // number.
      r.postId = "post-" + std::to_string(++posts_);
      Answer([r, done = std::move(shareDone_)] {
        if (done) done(r);
      });
      break;
    }
    case TestSocialDialog::FriendPicker: {
      AppInviteResult r;
      for (size_t i = 0; i < offered_.size(); ++i)
        if (picked_[i]) r.invitedIds.push_back(offered_[i].id);
      // Leaves before the callback is moved out and the dialog closed, so the picker stays open
      // and can be accepted once somebody is picked.
      if (r.invitedIds.empty()) return false;
      r.outcome = SocialOutcome::Success;
      Answer([r, done = std::move(inviteDone_)] {
        if (done) done(r);
      });
      break;
    }
    default:
      return false;
  }
  // Closed here and not in Poll, so a new dialog can open before the callback of this one has run.
  dialog_ = TestSocialDialog::None;
  return true;
}

bool TestSocialNetwork::Cancel() {
  switch (dialog_) {
    case TestSocialDialog::Login:
      Answer([done = std::move(loginDone_)] {
        SocialLogin r;
        r.outcome = SocialOutcome::Cancelled;
        if (done) done(r);
      });
      break;
    case TestSocialDialog::Share:
      Answer([done = std::move(shareDone_)] {
        ShareResult r;
        r.outcome = SocialOutcome::Cancelled;
        if (done) done(r);
      });
      break;
    case TestSocialDialog::FriendPicker:
      Answer([done = std::move(inviteDone_)] {
        AppInviteResult r;
        r.outcome = SocialOutcome::Cancelled;
        if (done) done(r);
      });
      break;
    default:
      return false;
  }
  dialog_ = TestSocialDialog::None;
  return true;
}

void TestSocialNetwork::Poll() {
  // Answers queued while these run wait for the next Poll.
  std::deque<std::function<void()>> now;
  // Callbacks may call back into this object and add to due_, which would invalidate the iterators
  // of a loop running over it directly.
  now.swap(due_);
  for (auto& answer : now) answer();
}

}  // namespace platform::devkit
