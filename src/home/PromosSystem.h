#pragma once
// The catalogue's cross promotions.
#include <vector>

#include "home/CrossPromo.h"

class Main;

class PromosSystem {
 public:
  std::vector<CrossPromo> promos;

  void Init(Main& inMain);
  // The catalogue's promotions (with the promotions bundle loaded at start).
  void InitLocal(const std::vector<CrossPromo>& catalogue);
  // After a new promotions bundle.
  void ReInit(const std::vector<CrossPromo>& catalogue) { promos = catalogue; }

 private:
  Main* main = nullptr;
};
