#include "home/PromosSystem.h"

void PromosSystem::Init(Main& inMain) {
  main = &inMain;
  promos.clear();
}

void PromosSystem::InitLocal(const std::vector<CrossPromo>& catalogue) { promos = catalogue; }
