// Pictures of the tutorial's widgets as a learner sees them, for docs/:
// the lesson board with annotations, a selected piece and the promotion
// picker, the setup tray, the home and lesson panels, and the whole window
// over the built-in courses on its home page and in three lessons; or, when
// steps are named, only those steps, each alone in the window.
// Usage: vessick_tutorial_shots <output folder> [lesson.id:step[:action] ...]
// (step counted from 1; action a move such as h1g2, "hint" or "hint2" for
// the first one or two hints, or "choice2" for a quiz answer counted from 1)
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <utility>
#include <exception>
#include <stdexcept>

#include "U_FEN.h"
#include "U_FormTheme.h"
#include "U_TutorialBoard.h"
#include "U_TutorialForm.h"
#include "U_TutorialHome.h"
#include "U_TutorialLesson.h"

namespace {

TBoard Fen(const char* fen) {
  TBoard board{};
  int side = White;
  if (!ParseFEN(fen, board, side)) throw std::runtime_error(std::string("bad position ") + fen);
  return board;
}

TOverlayItem Item(TOverlayKind kind, TOverlayStyle style, std::vector<int> squares, int from = -1, int to = -1,
                  const char* text = "") {
  TOverlayItem item;
  item.Kind = kind;
  item.Style = style;
  item.Squares = std::move(squares);
  item.FromSquare = from;
  item.ToSquare = to;
  item.Text = text;
  return item;
}

void Click(QWidget& widget, QPointF point) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, point, widget.mapToGlobal(point), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
  }
}

QPointF Centre(const TTutorialBoard& board, int square) {
  return board.BoardRect().topLeft() + board.SquareRect(square).center();
}

// Lets the pieces sharpen before the picture is taken.
void Settle() {
  for (int i = 0; i < 40; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
}

QImage AnnotatedBoard() {
  TTutorialBoard board;
  board.resize(560, 560);
  board.SetPosition(Fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 2 3"), NoMove, false);
  board.SetOverlays({Item(okHighlight, osLastMove, {57, 42}), Item(okArrow, osHint, {}, 6, 21),
                     Item(okHighlight, osDanger, {36}), Item(okBadge, osDanger, {36}), Item(okStar, osTarget, {35, 27}),
                     Item(okLabel, osHint, {42}, -1, -1, "N"), Item(okBox, osMotif, {}, 16, 25),
                     Item(okLine, osMotif, {}, 2, 29), Item(okBadge, osGood, {21}), Item(okHighlight, osGood, {21})});
  board.SetInput(biMoves);
  board.OnQueryTargets = [](int) { return (uint64_t{1} << 19) | (uint64_t{1} << 27) | (uint64_t{1} << 36); };
  board.show();
  Settle();
  Click(board, Centre(board, 5));
  return board.grab().toImage();
}

QImage PickerAndTray() {
  TTutorialBoard board;
  board.resize(560, 560);
  board.SetInverted(true);
  board.SetPosition(Fen("4k3/8/8/8/8/8/p7/4K3 b - - 0 1"), NoMove, false);
  board.SetTray({King, Queen, Rook, Rook, Pawn, Pawn, Pawn, -King, -Pawn});
  board.SetInput(biMoves);
  board.OnQueryTargets = [](int) { return uint64_t{1}; };
  board.show();
  Settle();
  Click(board, Centre(board, 8));
  Click(board, Centre(board, 0));
  return board.grab().toImage();
}

// The two side panels in a host styled as the tutorial window styles its buttons.
QImage Panels() {
  QWidget host;
  QPalette ground = host.palette();
  ground.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  host.setPalette(ground);
  host.setAutoFillBackground(true);
  host.resize(344 * 2 + 24, 700);
  RestyleButtonStyle(&host);
  auto* home = new TTutorialHomeFrame(&host);
  home->setGeometry(0, 0, 344, 700);
  home->SetContinue("pieces.knight", "Continue: The knight");
  home->AddCourse("The board & the pieces", 7, 12);
  home->AddLesson("board.squares", "The squares and their names", 3, csDone);
  home->AddLesson("pieces.rook", "The rook", 2, csDone);
  home->AddLesson("pieces.bishop", "The bishop", 2, csDone);
  home->AddLesson("pieces.knight", "The knight", 0, csStarted);
  home->AddLesson("pieces.queen", "The queen", 0, csRecommended);
  home->AddCourse("<b>First tactics</b>", 0, 0);
  home->AddLesson("tactics.fork", "The fork", 0, csNew);
  home->AddLesson("tactics.pin", "The pin", 0, csComingSoon);
  auto* lesson = new TTutorialLessonFrame(&host);
  lesson->setGeometry(344 + 24, 0, 344, 700);
  lesson->ShowLesson("The knight", 5);
  lesson->SetStep(2);
  lesson->SetText(
      "The **knight** jumps in an L: two squares one way, then one to the side.\n\n"
      "Which squares can the knight on {sq:g1} reach?");
  lesson->SetChoices({"e2, f3 and h3", "Only f3", "f3 and h3"}, {1}, true);
  lesson->SetFeedback(bmBad, "Not quite: from {sq:g1} the knight also reaches {sq:e2}.");
  lesson->SetButtons(true, true, false, false, "Retry", "Next");
  lesson->SetGameButtons(false, true, true);
  RestyleButtons(&host);
  host.show();
  Settle();
  return host.grab().toImage();
}

void Save(const QImage& image, const QString& path) {
  if (!image.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
}

// The window over the built-in courses with a learner's progress of its own
// in a scratch file, so that nothing of the user's progress is read or written.
std::unique_ptr<TTutorialForm> MakeWindow(const std::string& progressFile) {
  TTutorialProgress progress(progressFile);
  progress.RecordStars("board.squares", 3);
  progress.RecordStars("board.setup", 2);
  progress.RecordStars("pieces.rook", 3);
  progress.MarkStarted("fund.scholars");
  progress.LastLesson = "fund.scholars";
  progress.Save();
  TTutorialSeams seams;
  seams.MakeEngine = [] { return TTutorialEngineHandle{}; };  // the pictured steps ask no engine
  seams.ProgressFile = progressFile;
  auto form = std::make_unique<TTutorialForm>(std::move(seams));
  form->Prepare(0, 5, 0, 0);
  form->resize(1120, 780);
  RestyleButtonStyle(form.get());
  RestyleButtons(form.get());
  form->show();
  Settle();
  return form;
}

// Opens a lesson and goes on with Return until its step at Index is shown.
void OpenAtStep(TTutorialForm& form, const std::string& lessonId, int index) {
  form.Home()->OnOpenLesson(lessonId);
  for (int i = 0; i < index; ++i) form.FormKeyDown(Qt::Key_Return, "");
  Settle();
}

// Plays a move on the board as the learner would.
void Attempt(TTutorialForm& form, const char* move) {
  TCoordMove coord;
  TryParseCoordMove(move, coord);
  form.Board()->OnMoveAttempted(coord);
  Settle();
}

// The screen under the window with the tooltip of a lesson card open.
QImage CardTip(TTutorialForm& form, TLessonCard& card) {
  QToolTip::showText(card.mapToGlobal(card.rect().center()), card.toolTip(), &card);
  Settle();
  const QImage screen = form.screen()->grabWindow(0).toImage();
  QToolTip::hideText();
  return screen.copy(form.geometry());
}

// The home page with each course's stars, and a lesson card's tooltip; a check to answer with a move that
// ignores it; a find-move step just answered, its arrows gone with the move;
// the lesson with the longest title; and a setup step with its tray.
void WindowShots(const QString& folder) {
  const std::string progressFile = (std::filesystem::temp_directory_path() / "vessick-shots-progress.json").string();
  auto form = MakeWindow(progressFile);
  Save(form->grab().toImage(), folder + "/tutorial-home.png");
  Save(CardTip(*form, *form->Home()->Flows().at(0)->Cards().at(4)), folder + "/tutorial-card-tip.png");  // the queen
  OpenAtStep(*form, "rules.check", 2);
  Attempt(*form, "h5e8");  // ignores the check
  Save(form->grab().toImage(), folder + "/tutorial-lesson.png");
  OpenAtStep(*form, "tactics.removing", 1);
  Attempt(*form, "g5f6");  // removes the guard
  Save(form->grab().toImage(), folder + "/tutorial-answered.png");
  OpenAtStep(*form, "fund.backrank", 2);
  Save(form->grab().toImage(), folder + "/tutorial-long-title.png");
  OpenAtStep(*form, "board.setup", 1);
  Save(form->grab().toImage(), folder + "/tutorial-setup.png");
  form.reset();
  std::filesystem::remove(progressFile);
}

// One course step run alone in the window (the lesson's title, one step dot),
// after its action, into <lesson.id>-<step>[-<action>].png.
void StepShot(const QString& folder, const std::string& name) {
  std::smatch part;
  if (!std::regex_match(name, part, std::regex(R"(([\w.]+):(\d+)(?::(\w+))?)")))
    throw std::runtime_error("not lesson.id:step[:action]: " + name);
  const std::string progressFile = (std::filesystem::temp_directory_path() / "vessick-shots-progress.json").string();
  auto form = MakeWindow(progressFile);
  const TLesson* found = FindLesson(form->Courses(), part[1].str()).Lesson;
  const size_t index = std::stoul(part[2].str()) - 1;
  if (found == nullptr || index >= found->Steps.size()) throw std::runtime_error("no such step: " + name);
  TLesson lesson = *found;
  lesson.Steps = {found->Steps[index]};
  form->RunSuppliedLesson(lesson);
  Settle();
  const std::string action = part[3].str();
  std::smatch count;
  if (std::regex_match(action, count, std::regex(R"(hint(\d?))"))) {
    for (int i = 0; i < (count[1].str().empty() ? 1 : std::stoi(count[1].str())); ++i)
      form->Panel()->HintButton->click();
  } else if (std::regex_match(action, count, std::regex(R"(choice(\d))"))) {
    form->Panel()->OnChoice(std::stoi(count[1].str()) - 1);
  } else if (!action.empty()) {
    Attempt(*form, action.c_str());
  }
  Settle();
  std::string file = part[1].str() + "-" + part[2].str() + (action.empty() ? "" : "-" + action);
  Save(form->grab().toImage(), folder + "/" + QString::fromStdString(file) + ".png");
  form.reset();
  std::filesystem::remove(progressFile);
}

QImage SideBySide(const QImage& left, const QImage& right) {
  QImage sheet(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
  sheet.fill(QColor(0x2a, 0x2a, 0x2a));
  QPainter painter(&sheet);
  painter.drawImage(0, 0, left);
  painter.drawImage(left.width(), 0, right);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vessick_tutorial_shots <output folder> [lesson.id:step[:action] ...]\n");
    return 2;
  }
  try {
    InitChessCore();
    const QString folder = argv[1];
    if (argc > 2) {
      for (int i = 2; i < argc; ++i) StepShot(folder, argv[i]);
      return 0;
    }
    Save(SideBySide(AnnotatedBoard(), PickerAndTray()), folder + "/tutorial-board.png");
    Save(Panels(), folder + "/tutorial-panels.png");
    WindowShots(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
