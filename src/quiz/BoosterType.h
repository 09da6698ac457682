#pragma once
// The three helps of a question, stored and compared as their integer values.
enum class BoosterType : int { InstantResolve = 0, Skip = 1, RevealLetter = 2, None = 3 };
