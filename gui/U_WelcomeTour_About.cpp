/*
 * Builds the About dialog in code, without a layout manager, and shows it modally. A table of text
 * lines is stacked down the right column by a running top coordinate, which then decides the
 * height of the box. The picture on the left and the Close button are placed last because both
 * depend on that height.
 */
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "U_GlassSweep.h"
#include "U_WelcomeTour.h"

namespace {

constexpr int AboutWidth = 690, AboutHeight = 460;
// ContentLeft is the picture's left margin, its width and a gap: 20 + 290 + 30 = 340. That leaves
// the text 690 - 340 - 30 = 320 pixels.
constexpr int ContentLeft = 20 + 290 + 30, ContentRight = 30, ContentTop = 30, ContentBottom = 18;
constexpr int CloseHeight = 32, CloseGap = 12;

struct TAboutLine {
  const char* Text;
  int FontSize;
  int Height;
  int SpaceAbove;
  bool Bold;
};

constexpr TAboutLine AboutLines[] = {
    {"The Vessick", 26, 44, 0, true},
    {"Tarvel - 0.300", 15, 26, 0, false},
    {"Written by the developers of The Vessick.", 15, 24, 0, false},
    {"A complete chess program: an engine with an adjustable level, an opening book, endgame tablebases, lessons for "
     "beginners and a review of every game you play.",
     15, 90, 20, false},
    {"Copyright (C) 2026 The Vessick developers. Free software under the GNU GPL, version 2 or later.", 12, 22, 24,
     false},
    {"Opening book: built from the opening table of the scid-data package (GPL-2.0).", 12, 20, 16, false},
    {"Endgame tablebases: the Syzygy tables by Ronald de Man, read through the Fathom prober (MIT licence).", 12, 40, 0,
     false},
};

}  // namespace

// Each line takes at least its own height and as much more as its wrapped
// text needs in the font in force, pushing the lines below it down; the box
// grows when they need more room than it has.
QDialog* MakeAboutBox(QWidget* mainForm) {
  auto* box = new QDialog(mainForm, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  box->setWindowTitle(QStringLiteral("About The Vessick"));
  if (mainForm) box->setStyleSheet(mainForm->styleSheet());
  int top = ContentTop;
  const int width = AboutWidth - ContentLeft - ContentRight;
  for (const TAboutLine& line : AboutLines) {
    top += line.SpaceAbove;
    auto* label = new QLabel(QString::fromUtf8(line.Text), box);
    QFont font = label->font();
    font.setPixelSize(line.FontSize);
    font.setBold(line.Bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Applies the style sheet now, before the label is shown; otherwise heightForWidth could
    // measure with a font that is not the final one.
    label->ensurePolished();
    const int height = std::max(line.Height, label->heightForWidth(width));
    label->setGeometry(ContentLeft, top, width, height);
    top += height;
  }
  // With the table's own heights the text ends at 356, and 356 + 12 + 32 + 18 = 418 stays under
  // 460. Wrapped text has 42 pixels to spare before the box grows.
  const int boxHeight = std::max(AboutHeight, top + CloseGap + CloseHeight + ContentBottom);
  box->setFixedSize(AboutWidth, boxHeight);
  auto* crest = new QLabel(box);
  crest->setGeometry(20, 20, 290, boxHeight - 40);
  crest->setAlignment(Qt::AlignCenter);
  crest->setAttribute(Qt::WA_TransparentForMouseEvents);
  crest->setPixmap(LoadHelpPicture("HELP_CREST_SMALL", 270, 380, box->devicePixelRatioF()));
  new TGlassSweep(crest);
  auto* close = new QPushButton(QStringLiteral("Close"), box);
  close->setGeometry(AboutWidth - ContentRight - 130, boxHeight - ContentBottom - CloseHeight, 130, CloseHeight);
  close->setDefault(true);
  QObject::connect(close, &QPushButton::clicked, box, &QDialog::accept);
  return box;
}

void ShowAbout(QWidget* mainForm) {
  QDialog* box = MakeAboutBox(mainForm);
  box->exec();
  // The main form is the dialog's parent, so without this each closed box would stay alive as long
  // as the form does.
  delete box;
}
