#include "core/FirstScene.h"

#include "content/DownloadManager.h"
#include "core/ADV.h"
#include "core/AudioManager.h"
#include "core/EventSystemManager.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/input/InputManager.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "popups/BootUpView.h"
#include "popups/SaveNotice.h"
#include "quiz/EffectManager.h"

using ADVFramework::Node;
using ADVFramework::RectTransform;

std::unique_ptr<FirstScene> FirstScene::Build(Node& root) {
  auto scene = std::make_unique<FirstScene>();
  scene->pools = std::make_unique<ADVFramework::ObjectPoolUtility>();

  // Main's node stays inactive until its references are in place: it starts when activated.
  Node* mainNode = root.CreateChild("Main");
  mainNode->SetActive(false);
  Main* main = mainNode->AddBehaviour<Main>();
  scene->main = main;

  Node* ui = root.CreateChild("UI");
  ui->rect = RectTransform::Fill();
  scene->uiManager = ui->AddBehaviour<UIManager>();
  scene->eventSystem = ui->AddBehaviour<EventSystemManager>();
  Node* mainCanvas = ui->CreateChild("MainCanvas");
  mainCanvas->rect = RectTransform::Fill();
  Node* popUpCanvas = ui->CreateChild("PopUpCanvas");
  popUpCanvas->rect = RectTransform::Fill();
  scene->uiManager->mainCanvas = mainCanvas;
  scene->uiManager->popUpCanvas = popUpCanvas;

  Node* systems = root.CreateChild("Systems");
  systems->rect = RectTransform::Fill();  // the coin effects draw over the canvas
  main->downloadManager = systems->CreateChild("DownloadManager")->AddBehaviour<DownloadManager>();
  main->audioManager = systems->CreateChild("AudioManager")->AddBehaviour<AudioManager>();
  main->effectManager = systems->CreateChild("EffectManager")->AddBehaviour<EffectManager>();
  main->uiManager = scene->uiManager;
  main->poolUtility = scene->pools.get();

  // Activating Main runs the start-up, the framework services first; the objects that need
  // those services (the touch switch's dispatcher, the boot view's template) are joined after.
  mainNode->SetActive(true);
  scene->eventSystem->eventSystem = &ADV::Input().Router();

  // The boot view draws over everything until the home screen is entered.
  std::string error;
  Node* boot = ADV::Prefab().Library().Instantiate("boot_view", root, &error);
  if (boot) {
    auto* view = boot->AddBehaviour<BootUpView>();
    if (view->Initialize(*main, &error)) main->bootUpView = view;
    else ADVFramework::Logger::Error("boot view: " + error);
  } else {
    ADVFramework::Logger::Error("boot view: " + error);
  }
  // Saves that stop reaching the disk are told over whatever is on screen, the boot view too.
  Node* notice = root.CreateChild("SaveNotice");
  notice->rect = RectTransform::Fill();
  scene->saveNotice = notice->AddBehaviour<SaveNotice>();
  scene->saveNotice->Build();
  // A store set aside at the start is told once the player sees the game, not under the boot.
  scene->saveNotice->gameShown = [main] { return main->gameReady; };
  return scene;
}
