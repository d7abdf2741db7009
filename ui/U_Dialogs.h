// The main window's own modal boxes: a message with a chosen set of buttons,
// and an input box of labelled edit fields. Each call builds its window,
// shows it modally, centred on the main form, and frees it before returning;
// the main thread's events go on being served meanwhile.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

// Button kinds, in the order in which their buttons appear, left to right.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// A set of button kinds: bit k for kind k (Yes and No together are 3).
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons ButtonBit(TMsgDlgBtn kind) { return 1u << kind; }
inline constexpr TMsgDlgButtons mbYesNo = ButtonBit(mbYes) | ButtonBit(mbNo);

// What a box answers: the result of the pressed button; mrCancel when its
// window was closed otherwise.
enum TModalResult { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// The button Escape presses: Cancel where there is one, else No, else the
// only button; mbCancel, which is not in the set, when none of them is.
TMsgDlgBtn EscapeButton(const std::vector<TMsgDlgBtn>& buttons);

// A message with these buttons. The first is the default button (Return);
// Escape presses the EscapeButton.
int ShowDialog(QWidget* mainForm, const QString& text, const std::vector<TMsgDlgBtn>& buttons);

// A message with the single button OK.
void ShowInfo(QWidget* mainForm, const QString& text);

// A question with the buttons of the set, in table order.
int AskUser(QWidget* mainForm, const QString& text, TMsgDlgButtons buttons);

// One edit field per prompt, started with the texts of values. True when OK
// was pressed; values then holds the fields' texts, else it is untouched.
bool InputBox(QWidget* mainForm, const QString& caption, const QString& helpText, const QStringList& prompts,
              QStringList& values);

// InputBox with one field.
bool InputText(QWidget* mainForm, const QString& caption, const QString& prompt, QString& value,
               const QString& helpText = {});

// Asks for a whole number in min..max, starting from def. Cancelled: false.
// Otherwise as ParseIntegerField on the typed text.
bool InputInteger(QWidget* mainForm, const QString& caption, const QString& prompt, int def, int min, int max,
                  const QString& errorText, int& value, const QString& helpText = {});

// The text, trimmed, as a whole number within min..max; otherwise shows
// errorText and answers false.
bool ParseIntegerField(QWidget* mainForm, const QString& text, int min, int max, const QString& errorText, int& value);

// The text, trimmed, as a whole number (optionally signed) within min..max.
bool TryParseInteger(const QString& text, int min, int max, int& value);
