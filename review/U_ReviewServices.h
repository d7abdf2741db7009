// What the main window uses of the game review and the lessons: a game read
// from PGN or FEN text (TPGNGame and ClocksFromPGN, declared with the review's
// PGN), the choice among several games (ParseGameText and TChooseGame,
// declared with the review's game texts), the review's depth presets
// (TReviewPreset, declared with the review records), and the table of the
// lesson and review windows, which the program fills at start-up (the main
// window includes neither window, so it can not call them directly).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "U_ChessTypes.h"
#include "U_ReviewGameText.h"
#include "U_ReviewPGN.h"
#include "U_ReviewTypes.h"

class QWidget;

// The board art the main window hands to the lesson and review boards.
struct TBoardArt {
  int BoardStyle = 0;
  int PieceSet = 0;
  uint32_t Light = 0;  // AARRGGBB
  uint32_t Dark = 0;
};

// The lesson and review windows as the main window reaches them.
// An empty function means that part is not built: the entry says so.
struct TWindowServices {
  // Modal; returns when the lessons close.
  std::function<void(QWidget* mainForm, const TBoardArt& art)> ShowTutorial;
  // Modal: reviews the game from StartBoard with StartSide to move.
  std::function<void(QWidget* mainForm, const TBoardArt& art, const TBoard& startBoard, int8_t startSide,
                     const std::vector<TMove>& moves, TReviewPreset preset, const std::string& white,
                     const std::string& black, const std::string& result, const std::vector<TMoveClock>& clocks)>
      ShowReviewForm;
  // Modal; does nothing when no review was ever made.
  std::function<void(QWidget* mainForm, const TBoardArt& art)> ReopenReviewForm;
  std::function<bool()> ReviewFormHoldsGame;
  std::function<void()> PauseReviewAnalysis;
  // Whether the review board is seen from Black.
  std::function<void(bool flipped)> SetReviewFlipped;
  // How the review picks among the games of a file.
  std::function<void(TChooseGame chooser)> SetReviewGameChooser;
};
