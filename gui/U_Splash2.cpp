/*
 * Runs the splash as a small state machine on one polling timer: it waits until the due tick,
 * fades, then hides and calls the caller's function. The timer and a click both lead to BeginFade,
 * where FClosing lets only the first one through. ShowStartup resets that state, so the form can
 * be shown again. Separately, an event filter on the picture reports its first paint through the
 * event loop.
 */
#include "U_Splash2.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "U_BoardRender.h"
#include "U_GlassSweep.h"

namespace {

constexpr int Width = 450, Height = 600;
constexpr int PollMs = 15;

// The picture; a click on it is handed to the splash.
class TSplashImage : public QLabel {
 public:
  TSplashImage(QWidget* parent, std::function<void()> onClick) : QLabel(parent), FOnClick(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the picture is ignored, so a press can still be called off by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) FOnClick();
  }

 private:
  std::function<void()> FOnClick;
};

// The picture at the screen's resolution: the double one on a dense screen.
QPixmap SplashPicture(const QScreen* screen) {
  const bool dense = screen && screen->devicePixelRatio() > 1;
  QPixmap picture = QPixmap::fromImage(LoadResourceBitmap(dense ? "SPLASH2X" : "SPLASH"));
  // Marking the double picture with ratio 2 keeps its logical size the same as that of the single
  // one.
  picture.setDevicePixelRatio(dense ? 2 : 1);
  return picture;
}

}  // namespace

TSplashForm::TSplashForm(TTickSource tick)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FTick(std::move(tick)),
      FImage(new TSplashImage(this, [this] { Image1Click(); })),
      FFade(new QGraphicsOpacityEffect(FImage)),
      FPoll(new QTimer(this)) {
  setWindowTitle(QStringLiteral("The Vessick"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(Width, Height);
  FImage->setGeometry(0, 0, Width, Height);
  FImage->setPixmap(SplashPicture(QGuiApplication::primaryScreen()));
  FImage->setScaledContents(true);
  FImage->setGraphicsEffect(FFade);
  FImage->installEventFilter(this);
  FPoll->setInterval(PollMs);
  connect(FPoll, &QTimer::timeout, this, [this] { Poll(); });
}

void TSplashForm::ShowStartup(int durationMs, const std::string& warning, std::function<void()> onDone) {
  FOnDone = std::move(onDone);
  FClosing = false;
  // The shine of a showing that was cut short may still exist; after a finished fade the pointer
  // is already null.
  delete FSweep;
  FSweep = new TGlassSweep(FImage);
  FSweep->show();
  ShowWarning(warning);
  FFade->setOpacity(1);
  // A negative duration counts as 0, which makes the timer due at the first poll.
  FTimerDue = FTick() + static_cast<uint64_t>(std::max(0, durationMs));
  FTimerEnabled = true;
  FPoll->start();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
}

void TSplashForm::Timer1Timer() {
  FTimerEnabled = false;
  BeginFade();
}

void TSplashForm::Image1Click() { BeginFade(); }

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FImage && event->type() == QEvent::Paint && !FPainted) {
    FPainted = true;
    // The filter sees the paint event before the label handles it, so the call is deferred until
    // control returns to the event loop. FPainted is never reset, so a second ShowStartup does not
    // run OnFirstPaint again.
    QTimer::singleShot(0, this, [this] {
      if (OnFirstPaint) OnFirstPaint();
    });
  }
  return QWidget::eventFilter(watched, event);
}

double TSplashForm::Opacity() const { return FFade->opacity(); }

QWidget* TSplashForm::Image() const { return FImage; }

bool TSplashForm::WarningShown() const { return FWarningLabel && !FWarningLabel->isHidden(); }

void TSplashForm::BeginFade() {
  // FClosing stays set after the fade has ended, so late clicks do nothing until the next
  // ShowStartup.
  if (FClosing) return;
  FClosing = true;
  FTimerEnabled = false;
  FFadeStart = FTick();
  // The fade starts from the opacity the picture has now, which avoids a jump.
  FFadeFrom = FFade->opacity();
  FPoll->start();
}

void TSplashForm::FadeAnimationFinish() {
  if (!FClosing) return;
  FPoll->stop();
  hide();
  delete FSweep;
  FSweep = nullptr;
  // The callback is taken out of the member before it runs. It may therefore call ShowStartup
  // itself without its new onDone being cleared afterwards, and it cannot run twice.
  const std::function<void()> done = std::move(FOnDone);
  FOnDone = nullptr;
  if (done) done();
}

void TSplashForm::Poll() {
  const uint64_t now = FTick();
  if (FTimerEnabled && now >= FTimerDue) Timer1Timer();
  if (!FClosing) return;
  const double progress = std::min(1.0, static_cast<double>(now - FFadeStart) / FadeMs);
  // From an opacity of 1, a progress of 0.25 gives 0.75.
  FFade->setOpacity(FFadeFrom * (1 - progress));
  if (progress >= 1) FadeAnimationFinish();
}

// The plate and label are made at the first warning and kept; a later empty text only hides them.
void TSplashForm::ShowWarning(const std::string& text) {
  if (text.empty() && !FWarningPlate) return;
  if (!FWarningPlate) {
    // As children of the picture, the plate and its text fade with it under the same opacity
    // effect.
    FWarningPlate = new QLabel(FImage);
    FWarningPlate->setGeometry(20, 554, 410, 38);
    FWarningPlate->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 230); border-radius: 6px;"));
    FWarningLabel = new QLabel(FImage);
    FWarningLabel->setGeometry(26, 557, 398, 32);
    FWarningLabel->setWordWrap(true);
    FWarningLabel->setAlignment(Qt::AlignCenter);
    FWarningLabel->setStyleSheet(QStringLiteral("color: #8A1F1F; font-size: 9px; background: transparent;"));
    // Clicks on the warning pass through to the picture, so they close the splash too.
    for (QWidget* part : {FWarningPlate, static_cast<QWidget*>(FWarningLabel)})
      part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  FWarningLabel->setText(QString::fromStdString(text));
  FWarningPlate->setVisible(!text.empty());
  FWarningLabel->setVisible(!text.empty());
}
