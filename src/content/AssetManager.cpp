#include "content/AssetManager.h"

void AssetManager::Init(Main& inMain) { main = &inMain; }
