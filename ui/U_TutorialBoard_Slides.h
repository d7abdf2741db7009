// The tutorial board's queue of slides: each new position is compared with
// the last one asked for, the piece that explains the change travels from
// its square to its new one, and successive positions play one after the
// other. Plain C++ driven by a millisecond clock; the board shows what it
// says.
#pragma once

#include <cstdint>
#include <deque>

#include "U_ChessTypes.h"

// One position change: the board after it and the piece that travels (0
// for a change shown without travel).
struct TSlide {
  TBoard Board{};
  int8_t Piece = 0;
  int FromSquare = NoSquare;
  int ToSquare = NoSquare;
};

// The slide from Prev to Next. The last move's squares name the mover when
// they explain the change; otherwise a piece that left a square for one that
// now holds the same code, a king preferred (castling shows the king
// travelling). No such piece: Piece 0.
TSlide FindSlide(const TBoard& prev, const TBoard& next, const TMove& lastMove);

inline constexpr int SlidePauseMs = 220;  // between the end of one slide and the start of the next

class TSlideQueue {
 public:
  // Drops every slide and shows the board at once.
  void ShowAtOnce(const TBoard& board);
  // Queues the change from the last board asked for to this one; starts it
  // at once when nothing slides.
  void Append(const TBoard& board, const TMove& lastMove, int64_t now);
  // Moves the current slide on; at its end shows its board and starts the
  // next one after the pause.
  void Tick(int64_t now, int animationMs);

  // A slide is under way or waiting to move.
  bool Sliding() const { return FSliding; }
  // The last board asked for.
  const TBoard& Target() const { return FTarget; }
  // The position the board stands for now.
  const TBoard& Shown() const { return FShown; }
  // What the board picture shows: Shown, or while sliding the slide's board
  // with its start square empty and its target square as Shown has it.
  const TBoard& Picture() const { return FPicture; }
  // Raised whenever Picture changes.
  uint64_t PictureVersion() const { return FPictureVersion; }
  // The slide under way (valid while Sliding) and its eased progress 0..1.
  const TSlide& Current() const { return FSlide; }
  double Travel() const { return FTravel; }

 private:
  void StartNext(int64_t now, int delayMs);
  void Show(const TBoard& board);
  void SetPicture(const TBoard& board);
  void Stop();

  TBoard FTarget{};
  TBoard FShown{};
  TBoard FPicture{};
  uint64_t FPictureVersion = 0;
  std::deque<TSlide> FQueue;
  TSlide FSlide;
  bool FSliding = false;
  int64_t FSlideStart = 0;
  double FTravel = 0;
};
