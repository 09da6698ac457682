#pragma once
// Static access points to the framework services, as the game reaches them: ADV::Log,
// ADV::Save(), ADV::Copy(), ADV::Audio(), ADV::Input(), ADV::Prefab(). The framework root
// installs them; they can be torn down and rebuilt, so every run starts from a clean state.
// Reaching one that is not installed stops the game with a message naming it.
#include <string_view>

#include "data/SaveDataManager.h"
#include "framework/log/Check.h"
#include "framework/log/Format.h"
#include "framework/log/Logger.h"

using ADVFramework::ADVLogType;
// Saves that belong together: `SaveTransaction together(ADV::Save());` commits every save made
// until it goes out of scope as one transaction.
using SaveTransaction = ADVFramework::Utilities::SaveDataManager::Transaction;

namespace ADVFramework {
class ImageBank;
class InputManager;
class PrefabManager;
namespace Audio {
class AudioManager;
}
namespace Copy {
class CopyManager;
}
}  // namespace ADVFramework

class ADV {
 public:
  ADV() = delete;

  // One game log line, "{0}"-style placeholders filled from `args`.
  template <class... Args>
  static void Log(ADVLogType type, std::string_view format, const Args&... args) {
    ADVFramework::Logger::Write(type, ADVFramework::Format(format, args...));
  }

  static ADVFramework::Utilities::SaveDataManager& Save();
  static bool HasSave() { return save_ != nullptr; }
  static void InstallSave(ADVFramework::Utilities::SaveDataManager* save) { save_ = save; }

  static ADVFramework::Copy::CopyManager& Copy() {
    ADV_CHECK(copy_ != nullptr, "ADV::Copy() used with no copy texts installed (AppManager::Init installs them)");
    return *copy_;
  }
  static ADVFramework::Audio::AudioManager& Audio() {
    ADV_CHECK(audio_ != nullptr, "ADV::Audio() used with no audio manager installed (AppManager::Init installs it)");
    return *audio_;
  }
  static ADVFramework::InputManager& Input() {
    ADV_CHECK(input_ != nullptr, "ADV::Input() used with no input manager installed (AppManager::Init installs it)");
    return *input_;
  }
  static ADVFramework::PrefabManager& Prefab() {
    ADV_CHECK(prefab_ != nullptr,
              "ADV::Prefab() used with no view templates installed (AppManager::Init installs them)");
    return *prefab_;
  }
  static bool HasInput() { return input_ != nullptr; }
  static bool HasPrefab() { return prefab_ != nullptr; }
  // Null outside a started game (view tests): pictures are then not shown.
  static ADVFramework::ImageBank* Images() { return images_; }

  struct Services {
    ADVFramework::Copy::CopyManager* copy = nullptr;
    ADVFramework::Audio::AudioManager* audio = nullptr;
    ADVFramework::InputManager* input = nullptr;
    ADVFramework::PrefabManager* prefab = nullptr;
    ADVFramework::ImageBank* images = nullptr;
  };
  static void InstallServices(const Services& s) {
    copy_ = s.copy;
    audio_ = s.audio;
    input_ = s.input;
    prefab_ = s.prefab;
    images_ = s.images;
  }

 private:
  static inline ADVFramework::Utilities::SaveDataManager* save_ = nullptr;
  static inline ADVFramework::Copy::CopyManager* copy_ = nullptr;
  static inline ADVFramework::Audio::AudioManager* audio_ = nullptr;
  static inline ADVFramework::InputManager* input_ = nullptr;
  static inline ADVFramework::PrefabManager* prefab_ = nullptr;
  static inline ADVFramework::ImageBank* images_ = nullptr;
};
