#pragma once
// The game screen: the picture, the answer slots and the letters to pick from. For now a title bar and a placeholder body.
#include "home/HeaderScreenView.h"

class AnswerViewController : public HeaderScreenView {};
