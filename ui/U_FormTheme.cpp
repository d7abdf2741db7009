#include "U_FormTheme.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <mutex>

TBoardPalette BoardPalette = WoodPalette;

namespace {

// The paper and ink of the ballpoint-pen board.
constexpr TAlphaColor PenPaper = 0xFFF5F5F2;
constexpr TAlphaColor PenInk = 0xFF38558F;

// The dynamic property in which a style root remembers the button rule it was
// given, so that the next restyle replaces it instead of adding another.
constexpr char ButtonRuleProperty[] = "vessickButtonRule";

int Red(TAlphaColor c) { return (c >> 16) & 0xFF; }
int Green(TAlphaColor c) { return (c >> 8) & 0xFF; }
int Blue(TAlphaColor c) { return c & 0xFF; }

QString Rgba(TAlphaColor c, int alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(Red(c)).arg(Green(c)).arg(Blue(c)).arg(alpha);
}

QString ButtonRule(TAlphaColor cream) {
  // Pressed, the background is drawn at half opacity: alpha 128 of 255.
  return QStringLiteral(
             "\nQPushButton, QToolButton { background-color: %1; border: none; border-radius: 3px; padding: 4px 12px; }"
             "\nQPushButton:pressed, QToolButton:pressed { background-color: %2; }\n")
      .arg(Rgba(cream, 255), Rgba(cream, 128));
}

bool IsThemedButton(const QObject* object) {
  return qobject_cast<const QPushButton*>(object) || qobject_cast<const QToolButton*>(object);
}

class ShowListener : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      RestyleButtons(watched);
    return false;
  }
};

}  // namespace

void SelectPalette(int style) {
  switch (style) {
    case BlueBoardStyle: BoardPalette = BluePalette; break;
    case MarbleBoardStyle: BoardPalette = MarblePalette; break;
    case PenBoardStyle: DerivePalette(PenPaper, PenInk); break;
    default: BoardPalette = WoodPalette; break;
  }
}

void DerivePalette(TAlphaColor light, TAlphaColor dark) {
  BoardPalette = {TintColor(light, 12), TintColor(light, 30), TintColor(dark, -78), TintColor(dark, -18),
                  TintColor(dark, 45),  TintColor(dark, 20),  TintColor(dark, 40)};
}

std::uint8_t TintChannel(int percent, int channel) {
  if (percent < 0) return static_cast<std::uint8_t>(channel * (100 + percent) / 100);
  return static_cast<std::uint8_t>(channel + (255 - channel) * percent / 100);
}

TAlphaColor TintColor(TAlphaColor color, int percent) {
  return 0xFF000000u | TAlphaColor(TintChannel(percent, Red(color))) << 16 |
         TAlphaColor(TintChannel(percent, Green(color))) << 8 | TintChannel(percent, Blue(color));
}

bool IsDarkStyle(const QWidget* form) {
  if (!form) return false;
  const QColor window = form->palette().color(QPalette::Window);
  return (299 * window.red() + 587 * window.green() + 114 * window.blue()) / 1000 < 128;
}

void RestyleButtonStyle(QWidget* styleRoot) {
  if (!styleRoot) return;
  const QString current = styleRoot->styleSheet();
  QString sheet = current;
  const QString previous = styleRoot->property(ButtonRuleProperty).toString();
  if (!previous.isEmpty()) sheet.remove(previous);
  const QString rule = ButtonRule(BoardPalette.Cream);
  // The same sheet again would only restyle every widget below for nothing.
  if (sheet + rule == current) return;
  styleRoot->setProperty(ButtonRuleProperty, rule);
  // A second style sheet given to a widget tree that was never polished does
  // not reach the children that the first one did not match.
  styleRoot->ensurePolished();
  styleRoot->setStyleSheet(sheet + rule);
}

void RestyleButtons(QObject* root) {
  if (!root) return;
  if (IsThemedButton(root)) {
    auto* button = static_cast<QWidget*>(root);
    button->setCursor(Qt::PointingHandCursor);
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
  }
  for (QObject* child : root->children()) RestyleButtons(child);
}

void InitFormTheme() {
  static std::once_flag once;
  std::call_once(once, [] { qApp->installEventFilter(new ShowListener(qApp)); });
}
