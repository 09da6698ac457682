#pragma once
// The catalogue's cross promotions.
#include <vector>

#include "home/CrossPromo.h"

class Main;

class PromosSystem {
 public:
  std::vector<CrossPromo> promos;

  void Init(Main& inMain);
  void InitLocal(const std::vector<CrossPromo>& catalogue);

 private:
  Main* main = nullptr;
};
