// The main window's help: the welcome tour, eight illustrated cards shown
// once after the first start and again from the Help menu; the About box;
// and the help page, written out of the program's resources into the
// settings folder and opened in the system's browser.
//
// Split by concern: U_WelcomeTour.cpp (the tour and the pictures),
// U_WelcomeTour_About.cpp (the About box), U_WelcomeTour_Help.cpp (the help
// page's files and its opening).
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>

#include <optional>
#include <string>

#include "U_Platform.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

struct TTourCard {
  const char* Picture;  // resource name
  const char* Title;
  const char* Text;
};

inline constexpr int TourCardCount = 8;
extern const TTourCard TourCards[TourCardCount];

// The size in device pixels to which a picture of Width x Height is brought
// to fit MaxW x MaxH logical units on a screen of Scale; none when it is
// shown as it is (its fitted size is at least 99 % of its own: pictures are
// never enlarged).
std::optional<QSize> FittedPictureSize(int width, int height, int maxW, int maxH, double scale);

// The picture resource Name fitted to MaxW x MaxH on a screen of Scale, from
// its double-resolution variant Name + "_2X" when the scale is above 1 and
// there is one. Large reductions halve first, then scale smoothly. A null
// pixmap when the resource is missing.
QPixmap LoadHelpPicture(const std::string& name, int maxW, int maxH, double scale);

// The tour window; it owns its dialog.
class TTour : public QObject {
  Q_OBJECT

 public:
  // Builds the dialog, centred on mainForm and styled like it, on card 0.
  explicit TTour(QWidget* mainForm);
  ~TTour() override;

  // Shows card Index; a card whose picture is missing shows its text alone.
  void ShowCard();
  // The next card, or closing with OK after the last one.
  void NextClick();

  QDialog* Dialog = nullptr;
  QLabel* Picture = nullptr;
  QLabel* Title = nullptr;
  QLabel* Body = nullptr;
  QLabel* Counter = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* CloseButton = nullptr;
  int Index = 0;

 private:
  double FScale;
};

// Shows the tour modally; returns when it is closed. (The main window writes
// "WelcomeTourShown" before it, so a tour closed at once counts as seen.)
void ShowWelcomeTour(QWidget* mainForm);

// The About box, built in code; shown modally by ShowAbout.
QDialog* MakeAboutBox(QWidget* mainForm);
void ShowAbout(QWidget* mainForm);

// The settings folder's "Help" folder, made when missing, with the page and
// its nine pictures written whole into it on every call. False with the
// reason when a file could not be written or a resource is missing.
bool WriteHelpFiles(std::string& folder, std::string& error);

// Writes the help files and starts Opener (found on the PATH when it holds
// no slash) without a shell, with the full path of "index.html" as its one
// argument. True with the page's path and the running opener, whose exit code
// tells whether it could show the page; false with the reason when a file
// could not be written or the opener could not be started.
bool OpenHelp(std::string& error, TProcessHandle& opener, std::string& page, const std::string& program = "xdg-open");

// What a person is told when the opener of the help page ended with this
// exit code: that the help could not be opened and where the page is; empty
// for 0, the page shown.
std::string HelpOpenerFailure(int exitCode, const std::string& page);
