/*
 * Finds the piece that travels between two positions and plays the resulting slides in turn.
 * Append compares each new board with FTarget, the last one queued, rather than FShown, so changes
 * that arrive during a slide still follow on from each other. Tick advances the slide by the clock
 * and, at its end, hands over to StartNext.
 */
#include "U_TutorialBoard_Slides.h"

#include <algorithm>
#include <cstdlib>

#include "U_BitboardPosition.h"
#include "U_TutorialBoard_Geometry.h"

TSlide FindSlide(const TBoard& prev, const TBoard& next, const TMove& lastMove) {
  TSlide slide;
  slide.Board = next;
  const int from = lastMove.From, to = lastMove.To;
  if (OnBoard(from) && OnBoard(to) && prev[from] != Empty && next[from] == Empty && next[to] != Empty) {
    slide.Piece = prev[from];
    slide.FromSquare = from;
    slide.ToSquare = to;
    return slide;
  }
  for (int s = 0; s < 64; ++s) {
    if (prev[s] == Empty || next[s] == prev[s]) continue;
    for (int t = 0; t < 64; ++t) {
      if (t == s || next[t] != prev[s] || prev[t] == next[t]) continue;
      // Once a piece is found only a king may replace it, so castling picks the king whether the
      // rook is met before or after it.
      if (slide.Piece != Empty && std::abs(prev[s]) != King) continue;
      slide.Piece = prev[s];
      slide.FromSquare = s;
      slide.ToSquare = t;
    }
  }
  return slide;
}

void TSlideQueue::ShowAtOnce(const TBoard& board) {
  FQueue.clear();
  Stop();
  FTarget = board;
  Show(board);
}

void TSlideQueue::Append(const TBoard& board, const TMove& lastMove, int64_t now) {
  FQueue.push_back(FindSlide(FTarget, board, lastMove));
  FTarget = board;
  if (!FSliding) StartNext(now, 0);
}

void TSlideQueue::Tick(int64_t now, int animationMs) {
  // A start time still ahead means the pause is running.
  if (!FSliding || now < FSlideStart) return;
  const double t = double(now - FSlideStart) / std::max(animationMs, 1);
  if (t < 1) {
    FTravel = SlideEase(t);
    return;
  }
  Show(FSlide.Board);
  StartNext(now, SlidePauseMs);
}

void TSlideQueue::StartNext(int64_t now, int delayMs) {
  // Changes without a travelling piece are shown at once, with no pause between them.
  while (!FQueue.empty() && FQueue.front().Piece == Empty) {
    Show(FQueue.front().Board);
    FQueue.pop_front();
  }
  if (FQueue.empty()) {
    Stop();
    return;
  }
  FSlide = FQueue.front();
  FQueue.pop_front();
  TBoard picture = FSlide.Board;
  // A captured piece stays in view until the mover arrives.
  picture[FSlide.ToSquare] = FShown[FSlide.ToSquare];
  picture[FSlide.FromSquare] = Empty;
  SetPicture(picture);
  FSlideStart = now + delayMs;
  FTravel = 0;
  FSliding = true;
}

void TSlideQueue::Show(const TBoard& board) {
  FShown = board;
  SetPicture(board);
}

void TSlideQueue::SetPicture(const TBoard& board) {
  FPicture = board;
  ++FPictureVersion;
}

void TSlideQueue::Stop() {
  FSliding = false;
  FTravel = 0;
}
