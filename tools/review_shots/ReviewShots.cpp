// Pictures of the real review window for docs/: a short game reviewed by the
// engine, the card of a move over the board, the best-line explorer, and
// the panel under the board in a narrow window. The settings and the review cache go to a temporary home.
// Run under a virtual display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/vessick_review_shots docs
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "U_ChessTypes.h"
#include "U_FormTheme.h"
#include "U_Precompute.h"
#include "U_ReviewForm.h"
#include "U_ReviewGameText.h"
#include "U_ReviewPanel.h"

namespace {

// A trap in the Italian game: White takes the pawn on e5 and is mated.
const char* const TrapGame =
    "[White \"Ada\"]\n[Black \"Ben\"]\n[Result \"0-1\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7 Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3# 0-1\n";

void Wait(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) throw std::runtime_error("the review did not finish in time");
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

void Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(TReviewForm& form, const QString& path) {
  Settle(400);
  const bool saved = form.grab().save(path);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toUtf8().constData());
  if (!saved) throw std::runtime_error("a picture could not be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vessick_review_shots <output folder>\n");
    return 2;
  }
  char home[] = "/tmp/vessick-review-shots-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  QApplication app(argc, argv);
  try {
    InitChessCore();
    InitEngineUnits();
    InitFormTheme();
    const QString folder = argv[1];
    TPGNGame game;
    std::string error;
    if (!ParseGameText(TrapGame, {}, game, error)) throw std::runtime_error(error);
    TReviewForm form(nullptr);
    form.resize(1220, 800);
    form.show();
    form.Prepare(0, 0, 0, 0, game.StartBoard, game.StartSide, game.Moves, rpQuick, game.Tags.White, game.Tags.Black,
                 game.Tags.Outcome, {}, 1);
    Wait([&] { return form.StatusText().find("checked in depth") != std::string::npos; }, 600000);
    form.Panel()->ShowPly(6);
    form.Session().GoToPly(6);
    form.Session().BoardSquareClicked(form.CardSquare());
    Save(form, folder + "/review-window.png");
    form.Session().StartBestLine();
    form.Session().ShowLineStep(2);
    Save(form, folder + "/review-best-line.png");
    form.Session().EndLinePreview();
    form.resize(960, 900);
    Save(form, folder + "/review-narrow.png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
