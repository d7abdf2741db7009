/*
 * Checks the overlays of a tutorial board in two ways: arrow outlines, colours, pulse factors and
 * underlay squares are compared with worked values, while whole scenes are painted and read back
 * as pixels. A painting test builds its items with Item, gathers them with Scene, renders one
 * layer with Paint and then samples alpha at square centres or counts marks with PaintedPixels.
 * Geometry and painting share one cell size and the same unflipped board, so a point from Centre
 * can be used directly as an image coordinate. Each test builds its own scene, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "U_TutorialBoard_Geometry.h"
#include "U_TutorialOverlay.h"

namespace {

constexpr double Cell = 50;
// Squares count along the ranks from a1 = 0, so e4 is 3 * 8 + 4 = 28; 0 to 63 are on the board.
constexpr int a1 = 0, b2 = 9, e2 = 12, g1 = 6, e4 = 28, f3 = 21, e5 = 36, c4 = 26;

QPointF Centre(int square) { return BoardSquareRect(square, Cell, false).center(); }

// Highlights, stars, labels and badges read the list of squares, while arrows, lines and boxes
// read the from and to pair. The default of -1 means no square.
TOverlayItem Item(TOverlayKind kind, TOverlayStyle style, std::vector<int> squares, int from = -1, int to = -1) {
  TOverlayItem item;
  item.Kind = kind;
  item.Style = style;
  item.Squares = std::move(squares);
  item.FromSquare = from;
  item.ToSquare = to;
  return item;
}

// One layer of the scene painted on a transparent 400 x 400 canvas.
QImage Paint(const TOverlayScene& scene, TOverlayLayer layer) {
  QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so without this fill the alpha checks would read leftover
  // memory.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintOverlays(
      painter, scene, [](int s) { return BoardSquareRect(s, Cell, false); }, layer);
  return image;
}

TOverlayScene Scene(std::vector<TOverlayItem> items) {
  TOverlayScene scene;
  scene.Items = std::move(items);
  // Has to match the cell size behind the rectangles that Paint hands over, or marks would be
  // scaled for another board.
  scene.Cell = float(Cell);
  return scene;
}

// Counts every pixel with any alpha at all, so a result of 0 also rules out faint antialiased
// traces.
int PaintedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

// The tolerance absorbs rounding in products such as 0.09 * Cell, which are not exact in binary.
bool Near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }

TEST(OverlayArrowTest, KnightArrowsBendOnceWithTheLongLegFirst) {
  // g1 to f3 with White below: two cells up, then one to the left.
  const QPolygonF up = ArrowPolygon(Centre(g1), Centre(f3), Cell);
  ASSERT_EQ(up.size(), 9);
  // The bend lies in the file of the start and the rank of the target, because the long leg runs
  // up the g-file first.
  const QPointF corner(Centre(g1).x(), Centre(f3).y());
  // The shaft is 0.09 cells to each side of its centre line, so the outer side of the bend is 4.5
  // pixels right of and above the corner.
  EXPECT_TRUE(Near(up[1], corner + QPointF(0.09 * Cell, -0.09 * Cell)));
  EXPECT_TRUE(Near(up[4], Centre(f3) + QPointF(0.12 * Cell, 0)));  // the tip, on the short leg
  EXPECT_TRUE(up.containsPoint(Centre(g1) + QPointF(0, -Cell), Qt::OddEvenFill));
  // This point is one cell below f3, where the shaft would run if the short leg came first.
  EXPECT_FALSE(up.containsPoint(Centre(f3) + QPointF(0, Cell), Qt::OddEvenFill));

  // g1 to e2: two cells sideways first.
  const QPolygonF side = ArrowPolygon(Centre(g1), Centre(e2), Cell);
  ASSERT_EQ(side.size(), 9);
  EXPECT_TRUE(side.containsPoint(Centre(g1) + QPointF(-Cell, 0), Qt::OddEvenFill));
  // The short leg now goes upwards, so the tip stops 6 pixels below the centre of e2.
  EXPECT_TRUE(Near(side[4], Centre(e2) + QPointF(0, 0.12 * Cell)));

  // Straight arrows have seven points, from 0.22 cells out to 0.12 cells short.
  const QPolygonF straight = ArrowPolygon(Centre(e2), Centre(e4), Cell);
  ASSERT_EQ(straight.size(), 7);
  EXPECT_TRUE(Near(straight[0], Centre(e2) + QPointF(0.09 * Cell, -0.22 * Cell)));
  EXPECT_TRUE(Near(straight[3], Centre(e4) + QPointF(0, 0.12 * Cell)));
  // From the tip the head reaches 0.36 cells back and 0.24 cells to the side: 18 and 12 pixels
  // here.
  EXPECT_TRUE(Near(straight[2], straight[3] + QPointF(0.24 * Cell, 0.36 * Cell)));
}

TEST(OverlayStyleTest, ColoursAndPulse) {
  const struct {
    TOverlayStyle Style;
    TAlphaColor Colour;
  } cases[] = {{osHint, 0xFFF0A830},
               {osGood, 0xFF2FA84F},
               {osDanger, 0xFFE0413A},
               {osTarget, 0xFFFFC933},
               {osMotif, 0xFF3F7BE0},
               {osLastMove, 0xFFE9D84A},
               {TOverlayStyle(osLastMove + 1), 0xFFF0A830}};
  for (const auto& c : cases) EXPECT_EQ(StyleColor(c.Style), c.Colour) << int(c.Style);

  TOverlayItem item = Item(okStar, osTarget, {e4});
  EXPECT_FLOAT_EQ(PulseFactor(item, 0), 1);
  item.Pulse = true;
  EXPECT_FLOAT_EQ(PulseFactor(item, 0), 0.35f);
  // The factor rises linearly from 0.35 to 1 with the phase: 0.35 + 0.65 * 0.5 = 0.675. An item
  // that does not pulse stays at 1 whatever the phase.
  EXPECT_FLOAT_EQ(PulseFactor(item, 0.5f), 0.675f);
  EXPECT_FLOAT_EQ(PulseFactor(item, 1), 1);
  EXPECT_FALSE(AnyOverlayPulses({Item(okStar, osTarget, {e4})}));
  EXPECT_TRUE(AnyOverlayPulses({Item(okStar, osTarget, {e4}), item}));
}

TEST(OverlayUnderlayTest, HoldsSelectionHighlightsAndWholeBoxes) {
  // Mixes items that count with ones that must not: squares 64 and -3 are skipped without losing
  // f3, a star adds nothing, and a box with either corner off the board is dropped whole.
  TOverlayScene scene = Scene({Item(okHighlight, osLastMove, {e2, e4}), Item(okHighlight, osGood, {f3, 64, -3}),
                               Item(okBox, osMotif, {}, b2, a1), Item(okBox, osMotif, {}, a1, -1),
                               Item(okStar, osTarget, {c4}), Item(okBox, osMotif, {}, 99, a1)});
  scene.Selected = g1;
  // The one must be 64 bits wide, since shifting a plain int cannot reach the squares above 31.
  const auto bit = [](int s) { return uint64_t{1} << s; };
  // The box from b2 to a1 gives its corners in descending order and still covers a1, b1, a2 and
  // b2, which are bits 0, 1, 8 and 9.
  EXPECT_EQ(UnderlaySquares(scene), bit(g1) | bit(e2) | bit(e4) | bit(f3) | bit(0) | bit(1) | bit(8) | bit(9));
  // A selection off the board counts as none; shifting by 64 would be undefined.
  scene.Selected = 64;
  scene.Items.clear();
  EXPECT_EQ(UnderlaySquares(scene), 0u);
}

TEST(OverlayPaintTest, LastMoveIsAFillWithoutRing) {
  const TOverlayScene lastMove = Scene({Item(okHighlight, osLastMove, {e4})});
  // The second point lies 1.5 pixels inside the left edge at half height, where a ring would pass
  // but the middle of the square is far away.
  const QPointF inside = Centre(e4), edge = BoardSquareRect(e4, Cell, false).topLeft() + QPointF(1.5, 25);
  const QImage under = Paint(lastMove, olUnder);
  // The fill has an opacity of 0.42, about 107 of 255; the margin of 2 allows for rounding in the
  // painter.
  EXPECT_NEAR(qAlpha(under.pixel(inside.toPoint())), 0.42 * 255, 2);
  EXPECT_EQ(PaintedPixels(Paint(lastMove, olOver)), 0);

  const QImage ring = Paint(Scene({Item(okHighlight, osHint, {e4})}), olOver);
  EXPECT_GT(qAlpha(ring.pixel(edge.toPoint())), 200);
  EXPECT_EQ(qAlpha(ring.pixel(inside.toPoint())), 0);
}

TEST(OverlayPaintTest, TargetsDecideTheMarksAndTheSelectionFillStandsAlone) {
  TOverlayScene scene = Scene({});
  scene.Selected = e2;
  // Every square is marked as a capture but none as a target, so nothing may appear: Captures only
  // chooses the shape of a mark that Targets asks for.
  scene.Captures = ~uint64_t{0};
  EXPECT_EQ(PaintedPixels(Paint(scene, olOver)), 0);
  const QImage under = Paint(scene, olUnder);
  EXPECT_NEAR(qAlpha(under.pixel(Centre(e2).toPoint())), 0.35 * 255, 2);
  // Exactly one cell is filled, so the selection does not spill over into its neighbours.
  EXPECT_EQ(PaintedPixels(under), 50 * 50);

  scene.Targets = (uint64_t{1} << e4) | (uint64_t{1} << e5);
  scene.Captures = uint64_t{1} << e5;
  const QImage marks = Paint(scene, olOver);
  EXPECT_EQ(qAlpha(marks.pixel(Centre(e4).toPoint())), 0xB0);  // a grey dot in the middle
  EXPECT_EQ(qAlpha(marks.pixel(Centre(e5).toPoint())), 0);     // a ring around an empty middle
  // Samples the capture ring 22 pixels right of the centre, still inside the 25 pixels to the
  // cell's edge.
  EXPECT_GT(qAlpha(marks.pixel((Centre(e5) + QPointF(0.44 * Cell, 0)).toPoint())), 100);
}

TEST(OverlayPaintTest, ItemsWithoutUsableSquaresDrawNothing) {
  TOverlayItem label = Item(okLabel, osHint, {});
  // With a text set, the missing square is the one reason left for the label not to be drawn.
  label.Text = "A";
  const TOverlayScene scene =
      Scene({Item(okHighlight, osHint, {}), Item(okHighlight, osGood, {64, -1, 200}), Item(okStar, osTarget, {}),
             Item(okBadge, osGood, {}), label, Item(okArrow, osHint, {}, e2, e2), Item(okArrow, osHint, {}, e2, -1),
             Item(okArrow, osHint, {}, e2, 64), Item(okLine, osMotif, {}, -1, e4), Item(okBox, osMotif, {}, -1, e4),
             Item(okStar, osTarget, {-7, 99})});
  EXPECT_EQ(PaintedPixels(Paint(scene, olUnder)), 0);
  EXPECT_EQ(PaintedPixels(Paint(scene, olOver)), 0);
}

TEST(OverlayPaintTest, PulsingItemsFollowThePhase) {
  TOverlayItem star = Item(okStar, osTarget, {e4});
  // The item's Pulse switches pulsing on, while the scene's Pulse below is the phase; both are
  // needed to see a change.
  star.Pulse = true;
  TOverlayScene scene = Scene({star});
  scene.Pulse = 0;
  const int low = qAlpha(Paint(scene, olOver).pixel(Centre(e4).toPoint()));
  scene.Pulse = 1;
  const int high = qAlpha(Paint(scene, olOver).pixel(Centre(e4).toPoint()));
  EXPECT_EQ(high, 255);
  EXPECT_NEAR(low, 0.35 * 255, 2);
}

TEST(OverlayPaintTest, HintLabelsAreWhiteAndOthersTakeTheirColour) {
  // Paints a label on e4 and e5 and counts its white pixels, its red pixels and those lying above
  // the e4 cell.
  const auto labelPixels = [](TOverlayStyle style) {
    TOverlayItem label = Item(okLabel, style, {e4, e5});
    label.Text = "W";
    const QImage image = Paint(Scene({label}), olOver);
    int white = 0, red = 0, above = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) {
        const QRgb p = image.pixel(x, y);
        // Skips the antialiased edges of the letter, whose blended values would blur the colour
        // counts.
        if (qAlpha(p) < 250) continue;
        white += qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240;
        // The limits bracket the danger colour, E0413A, which is 224, 65, 58 in decimal.
        red += qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
        above += y < BoardSquareRect(e5, Cell, false).bottom();
      }
    return std::array<int, 3>{white, red, above};
  };
  const auto hint = labelPixels(osHint);
  EXPECT_GT(hint[0], 10);
  EXPECT_EQ(hint[1], 0);
  EXPECT_EQ(hint[2], 0);  // only the first square carries the label
  const auto danger = labelPixels(osDanger);
  EXPECT_EQ(danger[0], 0);
  EXPECT_GT(danger[1], 10);
}

}  // namespace
