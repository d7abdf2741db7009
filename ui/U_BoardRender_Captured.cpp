// Captured-piece icons and the strips of captured pieces with the lead.
#include <QPainter>

#include <fmt/format.h>

#include "U_BoardRender_Pixels.h"

namespace {

// Shows what each side has captured as two strips of overlapping icons, with the material lead
// beside the strip that is ahead. DrawCapturedPieces takes sizes and lead from
// LayoutCapturedPieces and draws each strip, which asks Icon for its pictures. Icon keeps the
// pictures of one piece set and size at a time, made by a private board renderer. The free
// functions at the end work on one shared instance and therefore on one shared cache.
constexpr int PieceValue[7] = {0, 1, 3, 3, 5, 9, 0};
constexpr double IconOverlap = 0.9;  // icons overlap by a tenth
constexpr TAlphaColor LeadTextColor = 0xC0FFFFFF;

// Kinds outside Pawn to King are skipped, which also keeps the table index in range.
int MaterialSum(const std::vector<int8_t>& kinds) {
  int sum = 0;
  for (int8_t k : kinds)
    if (k >= Pawn && k <= King) sum += PieceValue[k];
  return sum;
}

}  // namespace

// A light-grey halo (grey 232 at 120/255) behind each edge, so that black
// icons stand out on dark ground.
void AddLightOutline(QImage& Bitmap) {
  if (Bitmap.width() == 0) return;
  Bitmap.convertTo(QImage::Format_ARGB32_Premultiplied);
  // Neighbours are read from this untouched copy; reading the changed image would let the halo
  // spread from pixel to pixel.
  const QImage copy = Bitmap.copy();
  const int w = copy.width();
  const int h = copy.height();
  auto alphaAt = [&](int x, int y) {
    // Positions outside the image count as transparent, so border pixels need no special case.
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : qAlpha(reinterpret_cast<const QRgb*>(copy.constScanLine(y))[x]);
  };
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(Bitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int m = std::max({alphaAt(x - 1, y), alphaAt(x + 1, y), alphaAt(x, y - 1), alphaAt(x, y + 1)});
      const QRgb p = row[x];
      const int a = qAlpha(p);
      if (m <= 139 || a >= 255) continue;
      // An empty pixel gets add = 120 and grey = 120 * 232 / 255 = 109. The image is
      // premultiplied, so both can simply be added to the stored values.
      const int add = (255 - a) * 120 / 255;
      const int grey = add * 232 / 255;
      row[x] = qRgba(std::min(255, qRed(p) + grey), std::min(255, qGreen(p) + grey), std::min(255, qBlue(p) + grey),
                     std::min(255, a + add));
    }
  }
}

TCapturedPieceIcons::TCapturedPieceIcons(std::shared_ptr<const IBoardImageSource> images)
    : FImages(std::move(images)) {}

const QImage* TCapturedPieceIcons::Icon(int PieceSet, int Piece, int Size) {
  // Size is in pixels per side. The set limits keep the index into PieceSheetNames within 0 to 7.
  if (Piece == 0 || Piece < -King || Piece > King || Size < 4 || PieceSet < 0 || PieceSet > 7) return nullptr;
  // Another set or size rebuilds every icon in place, so a pointer returned earlier then shows the
  // new picture.
  if (PieceSet != FPieceSet || Size != FSize) {
    if (!FRenderer) {
      // The icons are pieces alone: generated art spares reading a board.
      FRenderer = std::make_unique<TBoardRenderer>(FImages);
      FRenderer->SetCustomBoardArt(0xFF000000, 0xFF000000);
    }
    FRenderer->SetPieceArt(PieceSheetNames[PieceSet]);
    // Eight cells to a side make each cell, and so each icon, exactly Size pixels wide.
    FRenderer->SetBoardSize(Size * 8);
    // Refinement must finish before the sprites are copied below, because the copies are kept and
    // would stay coarse.
    while (FRenderer->RefineNextPiece() >= 0) {}
    for (int p = -King; p <= King; ++p) {
      if (p == 0) continue;
      // Adding King moves the range -King to King up to start at 0; the slot in the middle stays
      // unused.
      QImage& slot = FSlots[p + King];
      FRenderer->BuildDragBitmap(slot, p, 1.0f);
      if (p < 0) AddLightOutline(slot);
    }
    // Set last, so when loading the sheet throws, the slots and this key still describe the
    // earlier set.
    FPieceSet = PieceSet;
    FSize = Size;
  }
  const QImage& slot = FSlots[Piece + King];
  return slot.width() > 0 ? &slot : nullptr;
}

TCapturedLayout LayoutCapturedPieces(const QRectF& Rect, const std::vector<int8_t>& CapturedByWhite,
                                     const std::vector<int8_t>& CapturedByBlack) {
  TCapturedLayout layout;
  if (Rect.width() < 80 || Rect.height() < 30) return layout;
  layout.Visible = true;
  layout.Icon = std::min(Rect.height() * 0.4, 24.0);
  const double room = std::min(Rect.width() * 0.5, 150.0);
  // Six icons side by side must fit the room: a 120 x 60 rectangle gives icon 24 and room 60, so
  // the icon shrinks to 10 and the font stays at its minimum of 9.
  if (6 * layout.Icon > room) layout.Icon = room / 6;
  layout.FontSize = std::max(9.0, 0.6 * layout.Icon);
  layout.Lead = MaterialSum(CapturedByWhite) - MaterialSum(CapturedByBlack);
  return layout;
}

// One icon for each run of equal kinds, then "+lead" when ahead. A missing
// icon ends the strip there, without its lead.
void TCapturedPieceIcons::DrawCapturedStrip(QPainter& Canvas, const std::vector<int8_t>& Kinds, int Sign, double X,
                                            double Y, double IconSize, int Lead, int PieceSet) {
  if (Kinds.empty()) return;
  int lastKind = 0;
  for (int8_t kind : Kinds) {
    // Only neighbours are compared, so equal kinds must stand together: 1, 1, 2, 1 draws three
    // icons.
    if (kind == lastKind) continue;
    lastKind = kind;
    // The cached icon has a whole number of pixels, while the rectangle it is drawn into keeps the
    // fractional size.
    const QImage* icon = Icon(PieceSet, Sign * kind, static_cast<int>(RoundEven(IconSize)));
    if (icon == nullptr) return;
    Canvas.drawImage(QRectF(X, Y, IconSize, IconSize), *icon);
    X += IconOverlap * IconSize;
  }
  if (Lead > 0)
    Canvas.drawText(QRectF(X + 4, Y, 56, IconSize), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromStdString(fmt::format("+{}", Lead)));
}

void TCapturedPieceIcons::DrawCapturedPieces(QPainter& Canvas, const QRectF& Rect, int PieceSet,
                                             const std::vector<int8_t>& CapturedByWhite,
                                             const std::vector<int8_t>& CapturedByBlack) {
  const TCapturedLayout layout = LayoutCapturedPieces(Rect, CapturedByWhite, CapturedByBlack);
  if (!layout.Visible) return;
  // Font, pen, opacity and render hint stay changed on the painter; a caller that needs its own
  // must save and restore them.
  QFont font = Canvas.font();
  font.setPixelSize(static_cast<int>(RoundEven(layout.FontSize)));
  Canvas.setFont(font);
  Canvas.setPen(QColor::fromRgba(LeadTextColor));
  Canvas.setOpacity(1.0);
  Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const double x = Rect.left() + 3;
  // White has captured black pieces, hence the sign -1. The lead is negated for the other strip,
  // so a lead of 3 appears as +3 here and not at all below.
  DrawCapturedStrip(Canvas, CapturedByWhite, -1, x, Rect.top() + 2, layout.Icon, layout.Lead, PieceSet);
  DrawCapturedStrip(Canvas, CapturedByBlack, 1, x, Rect.bottom() - 2 - layout.Icon, layout.Icon, -layout.Lead,
                    PieceSet);
}

namespace {

TCapturedPieceIcons& SharedIcons() {
  static TCapturedPieceIcons icons(ResourceImageSource());
  return icons;
}

}  // namespace

// The picture belongs to the shared cache: the caller must not delete it, and should copy it to
// keep it beyond a request for another set or size.
const QImage* CapturedPieceBitmap(int PieceSet, int Piece, int Size) {
  return SharedIcons().Icon(PieceSet, Piece, Size);
}

void DrawCapturedPieces(QPainter& Canvas, const QRectF& Rect, int PieceSet, const std::vector<int8_t>& CapturedByWhite,
                        const std::vector<int8_t>& CapturedByBlack) {
  SharedIcons().DrawCapturedPieces(Canvas, Rect, PieceSet, CapturedByWhite, CapturedByBlack);
}
