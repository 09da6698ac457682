// The social network connection over the devkit test social network: every answer comes in a later
// poll, dialogs answer what the player does, one dialog at a time; and on the running game, the
// first connection's reward, the settings popup's entries and invitations counted once.
#include <gtest/gtest.h>

#include "platform/devkit/TestSocialNetwork.h"
#include "popups/PopUpSettingView.h"
#include "support/HomeFixture.h"

using namespace hometest;
using platform::SocialOutcome;
using platform::devkit::TestSocialDialog;
using platform::devkit::TestSocialNetwork;

TEST(TestSocial, DialogsAnswerWhatThePlayerDoesInTheNextPollOneAtATime) {
  double now = 1000;
  platform::devkit::TestSocialOptions o;
  o.now = [&] { return now; };
  o.tokenSeconds = 60;
  TestSocialNetwork net(o);
  std::vector<SocialOutcome> logins;
  net.LogIn({"public_profile"}, [&](const platform::SocialLogin& r) { logins.push_back(r.outcome); });
  EXPECT_EQ(net.Showing(), TestSocialDialog::Login);
  net.Share({}, [&](const platform::ShareResult& r) { EXPECT_EQ(r.outcome, SocialOutcome::Failed); });
  EXPECT_TRUE(net.Cancel());
  EXPECT_TRUE(logins.empty());  // never within the call
  net.Poll();
  EXPECT_EQ(logins, (std::vector<SocialOutcome>{SocialOutcome::Cancelled}));
  EXPECT_FALSE(net.IsLoggedIn());

  net.LogIn({"public_profile"}, [&](const platform::SocialLogin& r) { logins.push_back(r.outcome); });
  ASSERT_TRUE(net.Accept());
  net.Poll();
  EXPECT_EQ(logins.back(), SocialOutcome::Success);
  EXPECT_TRUE(net.IsLoggedIn());
  EXPECT_EQ(net.AccessToken().userId, "10001");

  std::vector<std::string> invited;
  net.InviteFriends({"Pellumo", "Come!", {"20001", "20003"}},
                    [&](const platform::AppInviteResult& r) { invited = r.invitedIds; });
  ASSERT_EQ(net.Offered().size(), 4u);
  EXPECT_EQ(net.Offered()[0].id, "20002");
  EXPECT_FALSE(net.Accept());  // nobody picked yet
  net.ToggleFriend(0);
  net.ToggleFriend(2);
  ASSERT_TRUE(net.Accept());
  net.Poll();
  EXPECT_EQ(invited, (std::vector<std::string>{"20002", "20005"}));

  now += 61;  // the login expires
  EXPECT_FALSE(net.IsLoggedIn());
}

TEST(Facebook, TheFirstConnectionPaysItsRewardOnceAndTheSettingsFollowTheConnection) {
  HomeGame h(Catalogue({{1}}));
  auto& social = h.g.host->Social();
  h.states().PushStatePopUp(GameState::PopUpSettings);
  const std::string panel = "UI/PopUpCanvas/PopUpSettingView/Panel/";
  EXPECT_EQ(h.TextAt(panel + "Facebook/Toggle/Label"), "Connect");
  EXPECT_TRUE(h.Active(panel + "Reward"));
  ASSERT_TRUE(h.Tap(panel + "Facebook/Toggle"));
  ASSERT_EQ(social.Showing(), TestSocialDialog::Login);
  ASSERT_TRUE(h.Tap("SocialOverlay/Login/Accept"));  // the player's tap on the dialog
  h.g.host->Frames(2);
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpFBConnect);
  const int coins = h.main().userData.coin;
  ASSERT_TRUE(h.Tap("UI/PopUpCanvas/PopUpFBConnectView/Panel/Close"));
  EXPECT_EQ(h.main().userData.coin, coins + h.main().gameConfig->rewardConfig.facebookConnectCoinReward);
  EXPECT_TRUE(h.main().userData.facebookConnectedFirstTime);
  EXPECT_EQ(h.TextAt(panel + "Facebook/Toggle/Label"), "Log out");
  EXPECT_FALSE(h.Active(panel + "Reward"));
  EXPECT_EQ(h.TextAt(panel + "Cloud/Toggle/Label"), "Unavailable");

  // Logging out and in again pays nothing more.
  ASSERT_TRUE(h.Tap(panel + "Facebook/Toggle"));
  EXPECT_FALSE(social.IsLoggedIn());
  EXPECT_EQ(h.TextAt(panel + "Facebook/Toggle/Label"), "Connect");
  ASSERT_TRUE(h.Tap(panel + "Cloud/Toggle"));  // the cloud save needs the connection: it offers it
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpCloudFB);
  // The player may say no: the corner's cross closes the offer and connects nothing.
  ASSERT_TRUE(h.Tap("UI/PopUpCanvas/PopUpConnectFBView/Panel/Dismiss"));
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpSettings);
  EXPECT_EQ(social.Showing(), TestSocialDialog::None);
  ASSERT_TRUE(h.Tap(panel + "Cloud/Toggle"));
  ASSERT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpCloudFB);
  ASSERT_TRUE(h.Tap("UI/PopUpCanvas/PopUpConnectFBView/Panel/Close"));
  ASSERT_TRUE(social.Accept());
  h.g.host->Frames(2);
  EXPECT_EQ(h.states().GetCurrentPopUpState(), GameState::PopUpSettings);
  EXPECT_EQ(h.main().userData.coin, coins + h.main().gameConfig->rewardConfig.facebookConnectCoinReward);
}

TEST(Facebook, AFriendInvitedTwiceCountsOnce) {
  HomeGame h(Catalogue({{1}}));
  auto& social = h.g.host->Social();
  FBHandler& fb = *h.main().gameSupport->fbHandler;
  fb.Login();
  social.Accept();
  h.g.host->Frames(2);
  std::vector<int> counts;
  fb.InviteFriends([&](int n) { counts.push_back(n); });
  social.ToggleFriend(0);
  social.ToggleFriend(1);
  social.Accept();
  h.g.host->Frames(2);
  fb.InviteFriends([&](int n) { counts.push_back(n); });
  EXPECT_EQ(social.Offered().size(), 4u);  // the two are not offered again
  social.ToggleFriend(0);
  social.Accept();
  h.g.host->Frames(2);
  EXPECT_EQ(counts, (std::vector<int>{2, 1}));
  EXPECT_EQ(h.main().userData.invitedUsersId, (std::vector<std::string>{"20001", "20002", "20003"}));
  EXPECT_EQ(ADV::Save().GetData<UserData>("userData")->invitedUsersId.size(), 3u);
}
