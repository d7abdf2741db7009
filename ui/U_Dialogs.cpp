/*
 * Builds fixed-size modal boxes by hand and turns button presses, Escape and closing into one
 * modal result. ShowDialog and InputBox each measure their text, set the client size, add buttons
 * and then call Run, which blocks until done is called. The other box functions wrap these two.
 * Typed numbers all pass through TryParseInteger, which shows nothing itself.
 */
#include "U_Dialogs.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <charconv>

namespace {

constexpr int MessageWidth = 420, InputWidth = 560;
// The pitch runs from left edge to left edge, leaving 12 pixels between buttons.
constexpr int ButtonBarHeight = 60, ButtonWidth = 96, ButtonHeight = 32, ButtonPitch = 108;
constexpr int FieldPitch = 34, FieldHeight = 26;

struct TButtonKind {
  const char* Caption;
  int Result;
};
// Indexed by TMsgDlgBtn, so the entries must stay in the order of that enumeration.
constexpr TButtonKind ButtonKinds[] = {{"Yes", mrYes}, {"No", mrNo}, {"OK", mrOk}, {"Cancel", mrCancel}};

// A modal box whose Escape key presses its cancel button, and whose window,
// closed any other way, answers cancel.
class TModalBox : public QDialog {
 public:
  // The box has no parent; the main form serves just to place it, in Run.
  explicit TModalBox(const QString& caption)
      : QDialog(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(caption);
  }

  // A button of the bar at the bottom; buttons are laid out centred in it.
  QPushButton* AddButton(const TButtonKind& kind, int index, int count, bool escapes) {
    auto* button = new QPushButton(QString::fromLatin1(kind.Caption), this);
    // Needs SetClientSize first, as the position comes from the client size. Two buttons take 108
    // + 96 = 204 pixels, so in a box of 420 they start at x = 108 and 216.
    const int barWidth = (count - 1) * ButtonPitch + ButtonWidth;
    button->setGeometry((FClientWidth - barWidth) / 2 + index * ButtonPitch,
                        FClientHeight - ButtonBarHeight + (ButtonBarHeight - ButtonHeight) / 2, ButtonWidth,
                        ButtonHeight);
    const int result = kind.Result;
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    // The first button takes Return and the focus; InputBox moves the focus on to its first field
    // afterwards.
    if (index == 0) {
      button->setDefault(true);
      button->setFocus();
    }
    if (escapes) FEscapeResult = result;
    return button;
  }

  void SetClientSize(int width, int height) {
    FClientWidth = width;
    FClientHeight = height;
    setFixedSize(width, height);
  }

  int Run(QWidget* mainForm) {
    const QRect around = mainForm ? mainForm->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // Subtracting the box's own centre turns the target centre into a top left corner. Without a
    // main form the box is centred on the primary screen.
    move(around.center() - rect().center());
    return exec();
  }

  // QDialog's close handling ends up here; its own version would answer 0, which is no
  // TModalResult.
  void reject() override { done(mrCancel); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Other keys, Return among them, and Escape with a modifier keep QDialog's handling. With no
    // escape button, plain Escape is swallowed and the box stays open.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) return QDialog::keyPressEvent(event);
    if (FEscapeResult) done(FEscapeResult);
  }

 private:
  int FEscapeResult = 0;
  int FClientWidth = 0, FClientHeight = 0;
};

// A word-wrapped label across the box at (margin, top), styled at once so
// that its height for that width is known.
QLabel* AddTextLabel(QWidget* box, const QString& text, int top, int boxWidth, Qt::Alignment alignment) {
  constexpr int margin = 24;
  auto* label = new QLabel(text, box);
  label->setWordWrap(true);
  label->setAlignment(alignment);
  label->ensurePolished();
  const int width = boxWidth - 2 * margin;
  label->setGeometry(margin, top, width, label->heightForWidth(width));
  return label;
}

}  // namespace

// Yes and No give No. Yes and OK give mbCancel, which matches no button in ShowDialog, so
// FEscapeResult stays 0.
TMsgDlgBtn EscapeButton(const std::vector<TMsgDlgBtn>& buttons) {
  const auto has = [&buttons](TMsgDlgBtn kind) {
    return std::find(buttons.begin(), buttons.end(), kind) != buttons.end();
  };
  if (has(mbCancel)) return mbCancel;
  if (has(mbNo)) return mbNo;
  return buttons.size() == 1 ? buttons.front() : mbCancel;
}

int ShowDialog(QWidget* mainForm, const QString& text, const std::vector<TMsgDlgBtn>& buttons) {
  TModalBox box(QStringLiteral("The Vessick"));
  // The label comes first because its wrapped height decides the box's height, which in turn
  // places the buttons.
  const QLabel* label = AddTextLabel(&box, text, 20, MessageWidth, Qt::AlignHCenter | Qt::AlignTop);
  // The label's top and bottom margins (20 + 4) and the button bar.
  box.SetClientSize(MessageWidth, label->height() + 24 + ButtonBarHeight);
  const int count = static_cast<int>(buttons.size());
  const TMsgDlgBtn escapes = EscapeButton(buttons);
  int index = 0;
  for (TMsgDlgBtn kind : buttons) {
    box.AddButton(ButtonKinds[kind], index, count, kind == escapes);
    ++index;
  }
  return box.Run(mainForm);
}

void ShowInfo(QWidget* mainForm, const QString& text) { ShowDialog(mainForm, text, {mbOK}); }

int AskUser(QWidget* mainForm, const QString& text, TMsgDlgButtons buttons) {
  std::vector<TMsgDlgBtn> kinds;
  // Walks the kinds in a fixed order, so the set's bits decide which buttons appear but not where.
  for (TMsgDlgBtn kind : {mbYes, mbNo, mbOK, mbCancel})
    if (buttons & ButtonBit(kind)) kinds.push_back(kind);
  return ShowDialog(mainForm, text, kinds);
}

bool InputBox(QWidget* mainForm, const QString& caption, const QString& helpText, const QStringList& prompts,
              QStringList& values) {
  TModalBox box(caption);
  // Without a parent the box inherits no style sheet. It is copied before any label is made, since
  // fonts and padding affect the measured height.
  if (mainForm) box.setStyleSheet(mainForm->styleSheet());
  // Height taken by the help text, which pushes the fields down; 0 without one.
  int extra = 0;
  if (!helpText.isEmpty())
    extra = AddTextLabel(&box, helpText, 16, InputWidth, Qt::AlignLeft | Qt::AlignTop)->height() + 20;
  std::vector<QLineEdit*> edits;
  for (int i = 0; i < prompts.size(); ++i) {
    // Without help text the fields start at y = 8 and 42, and two of them make a box 68 + 16 + 60
    // = 144 high.
    const int y = extra + 8 + FieldPitch * i;
    auto* prompt = new QLabel(prompts[i], &box);
    prompt->setGeometry(24, y, 380, FieldHeight);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Prompts beyond the end of values start with an empty field.
    auto* edit = new QLineEdit(i < values.size() ? values[i] : QString(), &box);
    edit->setGeometry(416, y, 120, FieldHeight);
    edits.push_back(edit);
  }
  box.SetClientSize(InputWidth, FieldPitch * static_cast<int>(prompts.size()) + extra + 16 + ButtonBarHeight);
  box.AddButton(ButtonKinds[mbOK], 0, 2, false);
  box.AddButton(ButtonKinds[mbCancel], 1, 2, true);
  // Must follow AddButton, which gave the focus to OK. OK stays the default button, so Return in a
  // field accepts the box.
  if (!edits.empty()) edits.front()->setFocus();
  if (box.Run(mainForm) != mrOk) return false;
  values.clear();
  for (const QLineEdit* edit : edits) values.push_back(edit->text());
  return true;
}

bool InputText(QWidget* mainForm, const QString& caption, const QString& prompt, QString& value,
               const QString& helpText) {
  QStringList values{value};
  if (!InputBox(mainForm, caption, helpText, {prompt}, values)) return false;
  value = values.front();
  return true;
}

// A false answer covers both cancelling and invalid text; only the latter shows errorText.
bool InputInteger(QWidget* mainForm, const QString& caption, const QString& prompt, int def, int min, int max,
                  const QString& errorText, int& value, const QString& helpText) {
  QString text = QString::number(def);
  if (!InputText(mainForm, caption, prompt, text, helpText)) return false;
  return ParseIntegerField(mainForm, text, min, max, errorText, value);
}

bool ParseIntegerField(QWidget* mainForm, const QString& text, int min, int max, const QString& errorText, int& value) {
  if (TryParseInteger(text, min, max, value)) return true;
  ShowInfo(mainForm, errorText);
  return false;
}

// On failure value is left unchanged.
bool TryParseInteger(const QString& text, int min, int max, int& value) {
  QByteArray digits = text.trimmed().toUtf8();
  // std::from_chars takes a minus but no plus, so one plus is removed. "+-5" keeps its plus and is
  // thereby refused, where stripping would let it pass as -5.
  if (digits.startsWith('+') && !digits.startsWith("+-")) digits.remove(0, 1);
  int parsed = 0;
  const char* end = digits.constData() + digits.size();
  const auto [stop, error] = std::from_chars(digits.constData(), end, parsed);
  // Stopping before the end refuses "12a", and the error code catches numbers too large for an
  // int, such as 99999999999.
  if (digits.isEmpty() || error != std::errc() || stop != end || parsed < min || parsed > max) return false;
  value = parsed;
  return true;
}
