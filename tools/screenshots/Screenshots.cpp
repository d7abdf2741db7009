// Starts the real program's windows, plays a few moves against the engine and
// saves pictures of them: the splash, the window in every board style, the
// custom colours form, the board seen from Black, the distraction-free
// board, the About box and the board with a match's name plates. With a second folder it also writes the pictures of
// the help page there: the window, the New game dialog, the side panel, the boards, the crest, and the review, analysis
// and lesson windows the program binds (the main window at the matching moment while one is not bound). Run under a
// virtual display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/vessick_screenshots docs resources/help
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Crest.h"
#include "U_ChessTypes.h"
#include "U_CoordinateText.h"
#include "U_CustomBoard.h"
#include "U_Engine.h"
#include "U_EngineComputerPlayer.h"
#include "U_FEN.h"
#include "U_FormTheme.h"
#include "U_GUI.h"
#include "U_GUIProgram.h"
#include "U_GameController.h"
#include "U_HistoryFrame.h"
#include "U_NewGame.h"
#include "U_ProgramWindows.h"
#include "U_ReviewEntries.h"
#include "U_Precompute.h"
#include "U_QtMainThreadQueue.h"
#include "U_Splash2.h"
#include "U_Startup.h"
#include "U_TimeControl.h"
#include "U_WelcomeTour.h"

namespace {

// Runs the event loop until done holds or the limit passes.
bool Wait(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  Wait([&] { return timer.elapsed() > ms; });
}

bool Save(QWidget& window, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  const bool saved = window.grab().save(QString::fromStdString(path));
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.c_str());
  return saved;
}

bool SaveImage(const QImage& image, const std::string& folder, const char* name, int quality = 88) {
  const std::string path = folder + "/" + name;
  const bool saved = image.save(QString::fromStdString(path), nullptr, quality);
  std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "could not write", path.c_str(), image.width(), image.height());
  return saved;
}

// A window grabbed with its pixels at most Width wide.
QImage Shot(QWidget& widget, int width = 900) {
  const QImage image = widget.grab().toImage();
  return image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
}

// Opens a modal window, grabs it once it has settled (its work shown) and
// closes it.
QImage GrabModal(const std::function<void()>& open, int settleMs = 2500) {
  QImage shot;
  QElapsedTimer since;
  since.start();
  QTimer poll;
  poll.setInterval(100);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || since.elapsed() < settleMs) return;
    poll.stop();
    shot = modal->grab().toImage();
    modal->close();
  });
  poll.start();
  open();
  return shot.width() > 900 ? shot.scaledToWidth(900, Qt::SmoothTransformation) : shot;
}

// Four boards in their styles and piece sets, two by two.
QImage Boards(TGUIForm& form) {
  const int styles[4][2] = {{0, 0}, {1, 5}, {2, 2}, {4, 6}};
  const int cell = 360;
  QImage sheet(2 * cell + 12, 2 * cell + 12, QImage::Format_RGB32);
  sheet.fill(QColor(0x2a, 0x2a, 0x2a));
  QPainter painter(&sheet);
  for (int i = 0; i < 4; ++i) {
    form.ApplyBoardStyle(styles[i][0]);
    form.ApplyPieceSet(styles[i][1]);
    Settle(600);
    const QImage board =
        form.BoardImage()->grab().toImage().scaled(cell, cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage((i % 2) * (cell + 12), (i / 2) * (cell + 12), board);
  }
  form.ApplyBoardStyle(1);
  form.ApplyPieceSet(0);
  return sheet;
}

bool SaveHelpPictures(TGUIForm& form, const std::string& folder) {
  const TWindowServices windows = MakeWindowServices();
  const TBoardArt art{GUIBoardStyle, GUIPieceSet, GUICustomLight, GUICustomDark};
  TGameController& game = form.Game();
  bool ok = SaveImage(Shot(form), folder, "main.jpg");
  ok = SaveImage(Shot(*form.HistoryFrame()->parentWidget(), 420), folder, "panel.jpg") && ok;
  {
    TNewGameForm dialog(&form);
    dialog.show();
    Settle(300);
    ok = SaveImage(dialog.grab().toImage(), folder, "newgame.jpg") && ok;
  }
  TReviewRecord record;
  BuildReviewRecord(game.History, form.HistoryFrame()->History(), form.HistoryFrame()->PlyCount(), game.PlyClocks,
                    record);
  game.AbortGame();
  Settle(300);
  const QImage review = windows.ShowReviewForm
                            ? GrabModal(
                                  [&] {
                                    windows.ShowReviewForm(&form, art, record.StartBoard, White, record.Moves, rpQuick,
                                                           "Human", "Vessick", "*", record.Clocks);
                                  },
                                  15000)
                            : Shot(form);
  ok = SaveImage(review, folder, "review.jpg") && ok;
  const QImage tutorial = windows.ShowTutorial ? GrabModal([&] { windows.ShowTutorial(&form, art); }) : Shot(form);
  ok = SaveImage(tutorial, folder, "tutorial.jpg") && ok;
  ok = SaveImage(Boards(form), folder, "boards.jpg") && ok;
  ok = SaveImage(DrawCrest(480, 560, QColor(0x1c, 0x1c, 0x1c)), folder, "crest.jpg", 92) && ok;
  ok = SaveImage(DrawCrest(300, 360, Qt::transparent), folder, "crest-small.png") && ok;
  ok = SaveImage(DrawCrest(600, 720, Qt::transparent), folder, "crest-small@2x.png") && ok;
  // The analysis board opens on a position of the person's choosing.
  TBoard position{};
  int side = White;
  ParseFEN("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", position, side);
  form.ShowPosition(position);
  Settle(600);
  const QImage analysis = windows.ShowReviewForm ? GrabModal([&] {
    windows.ShowReviewForm(&form, art, position, static_cast<int8_t>(side), {}, rpQuick, "", "", "", {});
  })
                                                 : Shot(form);
  return SaveImage(analysis, folder, "analysis.jpg") && ok;
}

int Square(const char* name) {
  int square = -1;
  TryParseSquare(name, square);
  return square;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string folder = argc > 1 ? argv[1] : "docs";
  const std::string helpFolder = argc > 2 ? argv[2] : "";
  InitChessCore();
  InitEngineUnits();
  StartupLoadEvalFiles(ReadStartupSwitches({}));  // the network beside the tool, as the program loads it
  InitFormTheme();
  TEngine engine(false);
  GlobalEngine = &engine;
  TChessTimeControl& clock = GlobalTimeControl();
  engine.SetSearchNodeLimit(20000);
  TQtMainThreadQueue queue;
  TEngineComputerPlayer computer(engine, clock);
  TProgramForms forms(TGUIServices{engine, clock, queue, computer, nullptr, {}, nullptr});
  forms.ShowSplash(3000, StartupStatusMessage(engine.TablebaseMaxPieces()));
  Wait([&] { return forms.Main != nullptr; });
  TGUIForm& form = *forms.Main;
  Settle(1300);  // the shine halfway across
  bool ok = Save(*forms.Splash, folder, "splash.png");
  forms.Splash->Image1Click();
  Wait([&] { return form.Revealed(); });
  form.resize(1100, 790);
  clock.ConfigureSuddenDeath(300000);
  TGameController& game = form.Game();
  game.NewGame();
  game.Go();
  Wait([&] { return form.IntroPending() == 0; });
  const char* moves[][2] = {{"e2", "e4"}, {"g1", "f3"}, {"f1", "c4"}, {"d2", "d3"}};
  for (const auto& move : moves) {
    Wait([&] { return !game.Busy() && !game.Animating(); });
    if (!game.TryHumanMove(Square(move[0]), Square(move[1]), 0)) break;
  }
  Wait([&] { return !game.Busy() && !game.Animating(); });
  Settle(1500);
  ok = Save(form, folder, "main-window.png") && ok;
  const char* styles[] = {"wooden", "blue", "marble", "custom", "pen"};
  const int startStyle = GUIBoardStyle;
  for (int style = 0; style < 5; ++style) {
    form.ApplyBoardStyle(style);
    Settle(800);
    ok = Save(form, folder, std::string("board-style-") + styles[style] + ".png") && ok;
  }
  form.ApplyBoardStyle(startStyle);
  TCustomBoardForm& colours = *forms.CustomBoard;
  colours.FormShow();
  colours.show();
  Settle(500);
  ok = Save(colours, folder, "custom-colours.png") && ok;
  colours.reject();
  GUIBoardFlipped = true;
  form.DrawAll();
  form.BoardArea()->update();
  Settle(300);
  ok = Save(form, folder, "main-window-flipped.png") && ok;
  GUIBoardFlipped = false;
  form.ToggleDistractionFree(true);
  Settle(800);
  ok = Save(form, folder, "distraction-free.png") && ok;
  if (!helpFolder.empty()) ok = SaveImage(Shot(form), helpFolder, "focus.jpg") && ok;
  form.ToggleDistractionFree(false);
  Settle(300);
  {
    std::unique_ptr<QDialog> about(MakeAboutBox(&form));
    about->show();
    Settle(900);
    ok = Save(*about, folder, "about.png") && ok;
  }
  // The board as the match monitor shows it while an engine match runs:
  // both players' plates with their last scores.
  form.Match.ProcessHandle = 1;
  form.Match.OpponentName = "fairymax";
  form.Match.GameIndex = 1;
  form.Match.VessickEval = "+0.35";
  form.Match.OpponentEval = "-0.20";
  form.Match.ProcessRuns = [] { return true; };
  form.UpdateMatchPlates();
  Settle(800);
  ok = Save(form, folder, "match-plates.png") && ok;
  form.Match = TMatchView{};
  form.UpdateMatchPlates();
  Settle(300);
  if (!helpFolder.empty()) ok = SaveHelpPictures(form, helpFolder) && ok;
  game.CloseQuery(nullptr);
  GlobalEngine = nullptr;
  return ok ? 0 : 1;
}
