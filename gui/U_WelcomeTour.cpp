/*
 * Shows a fixed series of cards in one modal dialog whose labels are refilled as the user moves
 * on. Index is the only position kept: NextClick advances it and ShowCard redraws everything from
 * it. Pictures are loaded afresh for each card and reduced to the device pixels available, using
 * the screen scale read when the tour was built.
 */
#include "U_WelcomeTour.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// The order here is the order of the tour. TourCardCount must match the number of entries: too
// many do not compile, and too few would leave cards with null pointers.
const TTourCard TourCards[TourCardCount] = {
    {"HELP_CREST_SMALL", "Welcome to The Vessick",
     "A complete chess program: a strong engine with an adjustable level, an opening book, endgame tablebases, "
     "lessons for beginners and a review of every game you play. It all works offline.\n\n"
     "This short tour shows the main features. Close it whenever you like: Help > Welcome tour brings it back."},
    {"HELP_MAIN", "Start a game",
     "File > New game lets you choose who plays White and who plays Black: you against the computer, two people at "
     "one board, or the computer against itself. Move a piece by dragging it. Esc stops the game, and a right-click "
     "on the board opens the whole menu."},
    {"HELP_FOCUS", "Pick a level and a clock",
     "Options > Strength goes from 1 - Easiest to 8 - Maximum. 6 - Automatic adapts to you: it eases off when it is "
     "winning and tries harder when it is losing. Options > Time controls sets the clock, from one second a move to "
     "Fischer increment and Bronstein delay."},
    {"HELP_BOARDS", "Make the board yours",
     "Options > Board and Options > Pieces choose between several boards and piece sets, or colours of your own. The "
     "button at the top right of the board (or F11) gives the whole screen to the board; press it again to come "
     "back."},
    {"HELP_MAIN", "Follow the game",
     "The panel beside the board lists the moves, names the opening while the game is in the book and draws a graph "
     "of who is ahead. Once the game is over, the arrow keys step through it move by move."},
    {"HELP_REVIEW", "Review your games",
     "When a game ends, Analyse this game (above the move list) goes through every move: what was best, what was a "
     "mistake and why, in three levels of detail. File > Analyse a PGN or FEN file does the same for a game played "
     "anywhere else."},
    {"HELP_TUTORIAL", "Learn to play chess",
     "New to chess? Help > Learn to play chess starts at the very beginning: six short courses, from how the pieces "
     "move to your first checkmates, and a graduation game."},
    {"HELP_ANALYSIS", "Everything else",
     "Help > Analysis board opens your game on a board where you can try other moves, or paste any position "
     "(Ctrl+V), and see what the engine makes of it. Help > The Vessick help opens the full guide, with every menu "
     "and shortcut. Enjoy your games!"},
};

namespace {

constexpr int TourWidth = 760, TourHeight = 610;
constexpr int PictureWidth = 712, PictureHeight = 360;

QLabel* TextLabel(QWidget* parent, int pixelSize, bool bold, QRect at) {
  auto* label = new QLabel(parent);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(at);
  return label;
}

QPushButton* BarButton(QWidget* parent, const char* text, int right) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  // The caller gives the right edge, so buttons can be lined up from the right. The 64 is the
  // height of the bottom bar, which puts the button's top at 610 - 64 + 14 = 560.
  button->setGeometry(right - 130, TourHeight - 64 + 14, 130, 32);
  return button;
}

// Without a main window there is no screen to ask about, so the application's own ratio is used.
double ScaleOf(const QWidget* widget) { return widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio(); }

}  // namespace

std::optional<QSize> FittedPictureSize(int width, int height, int maxW, int maxH, double scale) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // The tighter of the two limits wins, which keeps the proportions. For 3000 x 1500 in 712 x 360
  // at scale 1 the ratios are 0.237 and 0.24, so the result is 712 x 356.
  const double f = std::min(static_cast<double>(maxW) / width, static_cast<double>(maxH) / height) * scale;
  if (f >= 0.99) return std::nullopt;
  // A very thin picture could round to 0 on one side, so each side is kept at 1 or more.
  return QSize(std::max(1, static_cast<int>(std::lround(width * f))),
               std::max(1, static_cast<int>(std::lround(height * f))));
}

QPixmap LoadHelpPicture(const std::string& name, int maxW, int maxH, double scale) {
  QString path = QString::fromStdString(":/" + name);
  if (scale > 1 && QFile::exists(path + "_2X")) path += "_2X";
  QImage image(path);
  if (image.isNull()) return {};
  if (const auto target = FittedPictureSize(image.width(), image.height(), maxW, maxH, scale)) {
    // For 3000 x 1500 and a target width of 712 this gives 1500 x 750, then 750 x 375, and stops
    // because 712 is more than 375. The last step to the exact target is then a small one. The
    // loop ends because the target is at least 1 wide.
    while (target->width() <= image.width() / 2)
      image = image.scaled(image.width() / 2, std::max(1, image.height() / 2), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    image = image.scaled(*target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // The pixels count as device pixels: 1424 of them at scale 2 take up 712 logical units. A
  // picture with too few pixels therefore appears smaller than its area instead of being
  // stretched.
  pixmap.setDevicePixelRatio(scale);
  return pixmap;
}

TTour::TTour(QWidget* mainForm) : FScale(ScaleOf(mainForm)) {
  Dialog = new QDialog(mainForm, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  Dialog->setWindowTitle(QStringLiteral("Welcome to The Vessick"));
  if (mainForm) Dialog->setStyleSheet(mainForm->styleSheet());
  Dialog->setFixedSize(TourWidth, TourHeight);
  Picture = new QLabel(Dialog);
  Picture->setGeometry(24, 20, PictureWidth, PictureHeight);
  Picture->setAlignment(Qt::AlignCenter);
  Picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  Title = TextLabel(Dialog, 22, true, QRect(32, 396, TourWidth - 64, 36));
  // The text area is 610 - 64 - 438 = 108 high and ends where the bottom bar begins.
  Body = TextLabel(Dialog, 15, false, QRect(32, 438, TourWidth - 64, TourHeight - 64 - 438));
  Counter = TextLabel(Dialog, 13, false, QRect(32, TourHeight - 64 + 14, 120, 32));
  Counter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  NextButton = BarButton(Dialog, "Next", TourWidth - 24);
  NextButton->setDefault(true);
  connect(NextButton, &QPushButton::clicked, this, &TTour::NextClick);
  // Its right edge is 760 - 24 - 130 - 12 = 594, which leaves a gap of 12 before the Next button
  // at 606.
  CloseButton = BarButton(Dialog, "Close the tour", TourWidth - 24 - 130 - 12);
  connect(CloseButton, &QPushButton::clicked, Dialog, &QDialog::reject);
  ShowCard();
}

// The dialog is a child of the main window, not of this object, so without this it would stay
// alive until that window goes.
TTour::~TTour() { delete Dialog; }

void TTour::ShowCard() {
  const TTourCard& card = TourCards[Index];
  // A null picture must clear the label, or the previous card's picture would remain beside the
  // new text.
  const QPixmap picture = LoadHelpPicture(card.Picture, PictureWidth, PictureHeight, FScale);
  if (picture.isNull())
    Picture->clear();
  else
    Picture->setPixmap(picture);
  Title->setText(QString::fromUtf8(card.Title));
  Body->setText(QString::fromUtf8(card.Text));
  Counter->setText(QStringLiteral("%1 of %2").arg(Index + 1).arg(TourCardCount));
  NextButton->setText(Index == TourCardCount - 1 ? QStringLiteral("Start playing") : QStringLiteral("Next"));
}

void TTour::NextClick() {
  // Index stops at the last card, so it stays a valid position in TourCards.
  if (Index < TourCardCount - 1) {
    ++Index;
    ShowCard();
  } else {
    Dialog->accept();
  }
}

void ShowWelcomeTour(QWidget* mainForm) {
  TTour tour(mainForm);
  // The result is ignored: finishing the tour and closing it early are the same to the caller.
  tour.Dialog->exec();
}
