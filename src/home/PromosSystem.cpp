#include "home/PromosSystem.h"

#include "content/AssetManager.h"
#include "core/Main.h"

void PromosSystem::Init(Main& inMain) {
  main = &inMain;
  promos.clear();
}

void PromosSystem::InitLocal(const std::vector<CrossPromo>& catalogue) {
  if (main && !main->assetManager.IsAssetLoaded(AssetManager::promosBundleName))
    main->assetManager.ProcessBundle(AssetManager::promosBundleName, true);
  promos = catalogue;
}
