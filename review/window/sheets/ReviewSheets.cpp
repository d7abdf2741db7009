// Draws the review's widgets off screen, in the light and the dark look, into
// a contact sheet: the class icons, the summary cards, the graph with a
// caption, the move list, the evaluation bar and the tier button.
// A second sheet shows the review panel with the same game in both looks.
// Usage: vessick_review_sheets <folder>
// (writes review-widgets.png and review-panel.png there)
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "SampleGame.h"
#include "U_ChessTypes.h"
#include "U_ReviewPanel.h"
#include "U_ReviewWidgets.h"

namespace {

// A column is a card with a margin on both sides: 400 + 2 * 20 = 440.
constexpr int ColumnWidth = 440, Margin = 20, CardWidth = 400, IconStep = 40;

struct TLook {
  const char* Caption;
  TReviewTheme Theme;
  TAlphaColor Background;
};

void Save(const QImage& image, const QString& path) {
  // QImage reports a failed write through its result alone; the exception carries it to main,
  // which turns it into the exit code.
  if (!image.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

// Sends a mouse move straight to the widget, without a real pointer. sendEvent returns after the
// event is handled, so the hover state is set before the widget is rendered.
void Hover(QWidget& widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
}

// Paints a widget at y and answers the y below it.
int Place(QPainter& painter, QWidget& widget, int x, int y) {
  // Passing DrawChildren alone leaves out the window background, so the sheet's own colour shows
  // wherever the widget paints nothing.
  widget.render(&painter, QPoint(x, y), QRegion(), QWidget::DrawChildren);
  return y + widget.height() + 12;
}

int DrawIcons(QPainter& painter, const TLook& look, int x, int y) {
  for (int kind = mcBook; kind < MoveClassCount; ++kind) {
    // Both icon sizes and the title are centred on left + 20: 6 + 28 / 2, 13 + 14 / 2 and -6 + 52
    // / 2. Title boxes are wider than the step, so neighbouring boxes overlap by 12 pixels.
    const double left = x + (kind - 1) * IconStep;
    DrawClassIcon(painter, QRectF(left + 6, y, 28, 28), static_cast<TMoveClass>(kind), look.Theme);
    DrawClassIcon(painter, QRectF(left + 13, y + 34, 14, 14), static_cast<TMoveClass>(kind), look.Theme);
    SetFontSize(painter, 9);
    DrawTextIn(painter, QRectF(left - 6, y + 52, 52, 14), QString::fromUtf8(MoveClassTitles[kind].data()),
               Qt::AlignHCenter | Qt::AlignVCenter, look.Theme.DimText);
  }
  return y + 76;
}

// Stacks one look's widgets from the top down, with y carrying the next free position. The move
// list, the evaluation bar and the tier button share the last y and are offset from it by hand.
void DrawColumn(QPainter& painter, const TLook& look, const TReviewGame& game, int x) {
  int y = Margin;
  SetFontSize(painter, 15, true);
  DrawTextIn(painter, QRectF(x, y, CardWidth, 22), look.Caption, Qt::AlignLeft | Qt::AlignVCenter, look.Theme.Text);
  y = DrawIcons(painter, look, x, y + 34);

  TReviewSummaryCard white, black;
  for (auto* card : {&white, &black}) {
    card->SetTheme(look.Theme);
    // The width must be set before SetSummary, which fits the card's height to it; Place then
    // reads that height to position the next widget.
    card->resize(CardWidth, 30);
  }
  white.SetSummary("White", game.White);
  black.SetSummary("Black", game.Black);
  y = Place(painter, white, x, y);
  y = Place(painter, black, x, y);

  TReviewGraph graph;
  graph.SetTheme(look.Theme);
  graph.resize(CardWidth, 100);
  graph.SetMoves(game.Moves);
  // Ply 8 exists only once the moves are set, so the selection comes after SetMoves, here and for
  // the list below.
  graph.Select(8);
  Hover(graph, QPoint(150, 50));
  y = Place(painter, graph, x, y);

  TReviewMoveList list;
  list.SetTheme(look.Theme);
  list.resize(CardWidth - 40, 200);
  list.SetMoves(game.Moves);
  list.Select(8);
  Hover(list, QPoint(200, 40));
  Place(painter, list, x, y);

  TReviewEvalBar bar;
  bar.SetTheme(look.Theme);
  bar.resize(18, 200);
  // The bar glides towards a new value, so its ticks are run by hand until it rests and the
  // picture shows the final state.
  bar.SetPoints(92);
  while (bar.Gliding()) bar.GlideTick();
  Place(painter, bar, x + CardWidth - 28, y);

  TReviewTierButton tier;
  tier.SetTheme(look.Theme);
  tier.resize(33, 22);
  tier.SetBars(2);
  // The list is 200 high, so 212 puts the button below it with the same gap of 12 that Place
  // leaves.
  Place(painter, tier, x, y + 212);
}

QImage WidgetSheet() {
  const TReviewGame game = SampleReviewGame();
  const TLook looks[] = {{"Light", LightReviewTheme(), 0xFFE4DFD2}, {"Dark", DarkReviewTheme(), 0xFF161513}};
  // The height is fixed and Place does not check it: widgets that grow past 590 are cut off at the
  // bottom.
  QImage sheet(2 * ColumnWidth, 590, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 2; ++i) {
    painter.fillRect(QRect(i * ColumnWidth, 0, ColumnWidth, sheet.height()), QColor::fromRgba(looks[i].Background));
    DrawColumn(painter, looks[i], game, i * ColumnWidth + Margin);
  }
  return sheet;
}

QImage PanelPicture(const TReviewGame& game, const TReviewTheme& theme, TAlphaColor background) {
  TReviewPanel panel;
  // The panel fills itself with the palette's Window colour, so that colour has to be replaced to
  // give the look its background.
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(background));
  panel.setPalette(palette);
  panel.resize(340, 1000);
  panel.ApplyTheme(theme);
  panel.SetGame(game, 11, static_cast<int>(game.Moves.size()));
  panel.ShowPly(6);
  panel.SetCommentary(
      "**Nxe5** grabs a pawn but walks into the trap: after **Qg5** the knight and the pawn on "
      "{sq:g2} are both attacked.",
      "Better was O-O");
  panel.show();
  // The press goes directly to the legend, in the legend's own coordinates, so the picture shows
  // the panel after a click there.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 10), panel.Legend()->mapToGlobal(QPointF(20, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(panel.Legend(), &press);
  // Lets events queued by showing the panel and by the press take effect before the picture is
  // taken.
  QApplication::processEvents();
  return panel.grab().toImage();
}

QImage PanelSheet() {
  const TReviewGame game = SampleReviewGame();
  const QImage light = PanelPicture(game, LightReviewTheme(), 0xFFE4DFD2);
  const QImage dark = PanelPicture(game, DarkReviewTheme(), 0xFF161513);
  // Three margins: left, between and right. Two pictures 340 wide give a sheet of 740, with the
  // dark one starting at 380.
  QImage sheet(light.width() + dark.width() + 3 * Margin, light.height() + 2 * Margin,
               QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0x80, 0x80, 0x80));
  QPainter painter(&sheet);
  painter.drawImage(Margin, Margin, light);
  painter.drawImage(2 * Margin + light.width(), Margin, dark);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // QApplication picks its platform when constructed, so the default must be set before it. A
  // value already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Comes before the sheets, since the sample game is played through the chess rules.
  InitChessCore();
  try {
    Save(WidgetSheet(), QString(argv[1]) + "/review-widgets.png");
    // If this sheet fails, the first one has already been written and stays.
    Save(PanelSheet(), QString(argv[1]) + "/review-panel.png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
