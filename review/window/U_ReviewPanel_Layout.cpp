/*
 * Turns widths, heights, counts and key codes into rectangles, row numbers and captions. Nothing
 * is kept between calls, so they may come in any order. Some figures depend on each other across
 * functions, though: the footer's height has to match where its lowest row ends, and the action
 * buttons have to fill the height the footer sets aside for them.
 */
#include "U_ReviewPanel_Layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "U_ReviewWidgets_Geometry.h"

TFooterLayout FooterLayout(double width, bool explorerOpen, bool languageVisible) {
  const double w = width;
  // Every row below the explorer bar is offset by t: the bar's 60 plus a gap of 4. The bar's own
  // rectangles are filled in either way and overlap the commentary frame while t is 0.
  const double t = explorerOpen ? 64 : 0;
  // Three buttons with two gaps of 6: at width 300 each is 96 wide, at x 0, 102 and 204.
  const double lw = (w - 12) / 3;
  const double lang = languageVisible ? 120 : 0;
  TFooterLayout f;
  f.LineBar = QRectF(0, 0, w, 60);
  f.LineLabel = QRectF(0, 0, w, 22);
  f.LineBack = QRectF(0, 24, lw, 32);
  f.LineForward = QRectF(lw + 6, 24, lw, 32);
  f.LineDone = QRectF(2 * (lw + 6), 24, lw, 32);
  f.CommentFrame = QRectF(0, t, w, 106);
  f.TierButton = QRectF(w - 32, t + 5, 22, 18);
  f.CommentBox = QRectF(6, t + 26, std::max(20.0, w - 12), 74);
  f.Buttons = QRectF(0, t + 112, w, 64);
  f.Status = QRectF(0, t + 182, std::max(40.0, w - lang - 6), 22);
  f.LanguageRow = QRectF(std::max(0.0, w - lang), t + 178, lang, 28);
  f.Progress = QRectF(0, t + 210, w, 6);
  f.Open = QRectF(0, t + 222, std::max(40.0, w - 106), 34);
  f.Close = QRectF(std::max(46.0, w - 100), t + 222, 100, 34);
  return f;
}

// The lowest row in FooterLayout ends at t + 222 + 34, which gives the 256; move a row there and
// this changes too.
double FooterHeight(bool explorerOpen) { return explorerOpen ? 256 + 64 : 256; }

TNavLayout NavLayout(double width, double height) {
  TNavLayout nav;
  nav.Chevron = QRectF(width - 24, 0, 24, height);
  // Takes off the chevron's 24 and four gaps of 4, the last one before the chevron: at width 240
  // the buttons are 50 wide and end at 212, the chevron starts at 216.
  const double bw = (width - 24 - 16) / 4;
  nav.ButtonsShown = bw >= 1;
  for (int i = 0; i < 4; ++i) nav.Buttons[i] = QRectF(i * (bw + 4), 0, bw, height);
  return nav;
}

std::array<QRectF, 4> ActionButtonRects(double width) {
  const double bw = (width - 6) / 2;
  return {QRectF(0, 0, bw, 30), QRectF(bw + 6, 0, bw, 30), QRectF(0, 34, bw, 30), QRectF(bw + 6, 34, bw, 30)};
}

std::string ReviewStatusText(int analysed, int total) {
  if (total < 1) return "";
  const char* moves = total == 1 ? "move" : "moves";
  if (analysed < total) return fmt::format("{} of {} {} reviewed", analysed, total, moves);
  return fmt::format("{} {} reviewed", total, moves);
}

namespace {

std::string MomentHead(int moveNumber, int side, const std::string& san) {
  return fmt::format("{}{} {}", moveNumber, side > 0 ? "." : "...", san);
}

}  // namespace

std::string SwingMomentText(int moveNumber, int side, const std::string& san, const std::string& className,
                            float swing) {
  return fmt::format("{} - {}, {:.0f} points", MomentHead(moveNumber, side, san), className, swing);
}

std::string NoteMomentText(int moveNumber, int side, const std::string& san, const std::string& note) {
  return fmt::format("{} - {}", MomentHead(moveNumber, side, san), note);
}

int MomentRowAt(double y, int rows) {
  // Truncation goes towards zero, so y 2 gives -0.1 and still row 0, where rounding down would
  // give -1; y 30 gives 1.3, row 1.
  const int row = static_cast<int>(std::trunc((y - 4) / 20));
  return row >= 0 && row < rows ? row : -1;
}

int MomentRowsThatFit(double height, int rows) {
  // Row i ends at 24 + 20 * i, so a height of 64 holds three rows and one under 24 none.
  int fit = 0;
  while (fit < rows && 24 + 20.0 * fit <= height) ++fit;
  return fit;
}

std::string CommentaryMarkup(const std::string& text, const std::string& legend) {
  if (legend.empty()) return text;
  return text + (text.empty() ? "" : "\n\n") + "**" + legend + "**";
}

std::string LineBarCaption(int step, int total) {
  if (total == 0) return "Finding the best line...";
  return fmt::format("Best line: step {} of {}", step, total);
}

std::string LineForwardCaption(int step, int total) { return total >= 1 && step == total ? "Finish" : "Forward"; }

std::optional<TReviewAction> LineActionOfKey(uint16_t key) {
  switch (key) {
    case rkEnd: return raLineLast;
    case rkHome: return raLineFirst;
    case rkLeft:
    case rkUp: return raLineBack;
    case rkRight:
    case rkDown: return raLineForward;
    default: return std::nullopt;
  }
}
