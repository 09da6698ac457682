#include "quiz/AnswerViewController.h"
