// The shown move: board, overlays, commentary, bar and card; the start
// position's verdict; flipping, the best move's arrow, clicks and Escape.
#include <fmt/format.h>

#include <algorithm>

#include "U_LocalGameRules.h"
#include "U_ReviewLanguage.h"
#include "U_ReviewSession.h"

namespace {

// White's share from a score of the side to move.
float SeenFromWhite(float expected, int side) { return side == White ? expected : 100 - expected; }

}  // namespace

// The pointer refers into FGame.Moves, so it must not be kept across a change of the game.
const TReviewMove* TReviewSession::MoveAt(int ply) const {
  if (ply < 0 || ply >= static_cast<int>(FGame.Moves.size())) return nullptr;
  return &FGame.Moves[ply];
}

int TReviewSession::CardSquare() const {
  const TReviewMove* move = MoveAt(FViewPly);
  return move ? move->Move.To : -1;
}

TCommentaryOptions TReviewSession::CommentOptions() const {
  TCommentaryOptions options = DefaultCommentaryOptions();
  options.Tier = FView.Tier();
  options.Language = FView.Language();
  return options;
}

// Leaving the explorer comes first and redraws the old ply before the new one is set. The ply is
// then clamped, and in a game without moves every value becomes -1, the start position.
void TReviewSession::GoToPly(int ply) {
  EndLinePreview();
  FViewPly = std::clamp(ply, -1, static_cast<int>(FGame.Moves.size()) - 1);
  const TReviewMove* move = MoveAt(FViewPly);
  if (!move) {
    FDisplayedBoard = FGame.StartBoard;
    FDisplayedSide = FGame.StartSide;
    FView.ShowPosition(FDisplayedBoard, NoMove);
    FView.EnableBestLine(GameStatus(FDisplayedBoard, FDisplayedSide, {}) == gsPlaying);
    HideCard();
    UpdatePositionStatus();
    FView.EnableActions(false, !FGame.Moves.empty());
    FView.SetOverlays({});
    return;
  }
  FDisplayedBoard = move->After;
  // The board shows the position after the move, so the opponent is to move.
  FDisplayedSide = -move->Side;
  FView.ShowPosition(move->After, move->Move);
  // The explorer starts from the position before the move, so that position decides whether it is
  // available. A move that gives mate can therefore still be explored.
  FView.EnableBestLine(GameStatus(move->Before, move->Side, {}) == gsPlaying);
  UpdateCommentary();
}

// Does nothing while the explorer is open, because the commentary then belongs to the line.
void TReviewSession::UpdateCommentary() {
  if (FLineActive) return;
  const TReviewMove* move = MoveAt(FViewPly);
  if (!move) {
    UpdatePositionStatus();
    FSpoken.clear();
    return;
  }
  UpdateEvalBar(*move);
  // FSpoken has to be filled before UpdateCard runs, as the card builds its text from the same
  // motifs.
  FSpoken = MotifsForMove(*move);
  FView.SetCommentary(CommentaryForMove(*move, FSpoken, CommentOptions()));
  UpdateCard();
  FView.EnableActions(move->Analysed && !move->Best.empty(), !FGame.Moves.empty());
  ShowMoveOverlays(FViewPly);
}

void TReviewSession::ShowMoveOverlays(int ply) {
  const TReviewMove* move = MoveAt(ply);
  if (!move) {
    FView.SetOverlays({});
    return;
  }
  TOverlayItem item;
  item.Kind = okHighlight;
  item.Style = osLastMove;
  item.Squares = {move->Move.From, move->Move.To};
  FView.SetOverlays({item});
}

void TReviewSession::UpdateEvalBar(const TReviewMove& move) {
  // The bar stands at 50 until the move has a valid analysis. A Black move with an expected score
  // of 70 puts it at 30, White's share.
  FView.SetBarPoints(move.Analysed && move.Played.Valid ? SeenFromWhite(move.Played.Expected, move.Side) : 50);
}

// Positions that are already decided get their verdict from the rules alone; otherwise the first
// start line is used. With no start lines, the bar is level and the text empty.
void TReviewSession::UpdatePositionStatus() {
  const TBoard& board = FGame.StartBoard;
  const int side = FGame.StartSide;
  const TLanguage language = FView.Language();
  switch (GameStatus(board, side, {})) {
    case gsCheckmate:
      // The side to move is the one that is mated, so White to move means 0 for White.
      FView.SetBarPoints(side == White ? 0 : 100);
      FView.SetCommentary(fmt::format("Checkmate: {} has won.", SideName(language, -side)));
      return;
    case gsStalemate:
      FView.SetBarPoints(50);
      FView.SetCommentary(fmt::format("Stalemate: {} has no legal move and is not in check. The game is drawn.",
                                      SideName(language, side)));
      return;
    case gsInsufficientMaterial:
      FView.SetBarPoints(50);
      FView.SetCommentary("Neither side has the material to mate. The game is drawn.");
      return;
    default: break;
  }
  if (FGame.StartLines.empty()) {
    FView.SetBarPoints(50);
    FView.SetCommentary("");
    return;
  }
  const TReviewLine& line = FGame.StartLines[0];
  FView.SetBarPoints(SeenFromWhite(line.Expected, side));
  std::string text = fmt::format("{} to play. The engine would play {}.", SideName(language, side),
                                 LocalSAN(language, SANOfMove(board, side, line.Move)));
  const std::vector<TMove> searched = SearchedMoves(line);
  // A line of one move would only repeat the move already named in the sentence above.
  if (searched.size() >= 2)
    text += "\n\n" + LineLabel(language, true) +
            LineSAN(board, side, searched, 8, language, FGame.StartNumber > 0 ? FGame.StartNumber : 1);
  FView.SetCommentary(text);
}

// An open card follows the shown move from ply to ply and closes at the start position. It uses
// FSpoken as it stands, so UpdateCommentary must have run for this move.
void TReviewSession::UpdateCard() {
  if (!FCardVisible) return;
  const TReviewMove* move = MoveAt(FViewPly);
  if (!move) {
    HideCard();
    return;
  }
  const TCommentaryOptions options = CommentOptions();
  TReviewCardText card;
  card.Kind = move->Classification;
  card.Body = "**" + ClassExplanation(options.Language, *move) + "**";
  const std::string text = CommentaryForMove(*move, FSpoken, options);
  if (!text.empty()) card.Body += "\n\n" + text;
  // Gives, for example, "1. e4 - Book" for White and "1... e5 - Book" for Black.
  card.Title = fmt::format("{}{} {} - {}", MoveNumberOf(*move), move->Side == White ? "." : "...", move->SAN,
                           ClassName(options.Language, move->Classification));
  FView.ShowCard(card);
}

void TReviewSession::HideCard() {
  FCardVisible = false;
  FView.HideCard();
}

// Only a click on the target square of the shown move opens the card; a click elsewhere, or during
// the explorer, hides it. The test for a negative square keeps a click off the board from matching
// the -1 that CardSquare returns when no move is shown.
void TReviewSession::BoardSquareClicked(int square) {
  if (!FLineActive && square >= 0 && square == CardSquare()) {
    // Set before the call, since UpdateCard returns at once for a hidden card.
    FCardVisible = true;
    UpdateCard();
    return;
  }
  HideCard();
}

void TReviewSession::FlipBoard() {
  FInverted = !FInverted;
  FView.SetInverted(FInverted);
  UpdateCard();
}

// FViewPly stays on the shown move, so the commentary and card still describe it, and GoToPly with
// the same ply brings the played position back.
void TReviewSession::ShowBestMove() {
  const TReviewMove* move = MoveAt(FViewPly);
  if (FLineActive || !move || move->Best.empty()) return;
  FDisplayedBoard = move->Before;
  FDisplayedSide = move->Side;
  FView.ShowPosition(move->Before, NoMove);
  TOverlayItem arrow;
  arrow.Kind = okArrow;
  arrow.Style = osGood;
  arrow.FromSquare = move->Best[0].Move.From;
  arrow.ToSquare = move->Best[0].Move.To;
  FView.SetOverlays({arrow});
  FView.EnableBestLine(true);
}

// Each call closes one thing at most. The explorer and the card are not open together, as starting
// a line hides the card and clicks cannot open it there.
bool TReviewSession::Escape() {
  if (FLineActive) {
    EndLinePreview();
    return false;
  }
  if (FCardVisible) {
    HideCard();
    return false;
  }
  return true;
}

void TReviewSession::OptionsChanged() {
  ShowGame(FAnalysed, std::max(static_cast<int>(FGame.Moves.size()), FTotal));
  FView.ShowPly(FViewPly);
  // An open explorer keeps its step and only its text is built again. GoToPly would close it.
  if (FLineActive)
    ShowLineStep(FLineStep);
  else
    GoToPly(FViewPly);
}
