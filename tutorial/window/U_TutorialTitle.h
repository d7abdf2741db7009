// A title that fits its box: it shrinks its font, down to a smallest size,
// until the whole text fits on the lines the box has room for, and past that
// cuts the text short with an ellipsis and names the whole text in its tooltip.
#pragma once

#include <QFont>
#include <QLabel>
#include <QSizeF>
#include <QString>

#include <string>

#include "U_TutorialStyle.h"

// How a text fits a box: the largest pixel size from Size down to MinSize at
// which the whole text, wrapped at word boundaries, fits on the lines the box
// is high enough for (at least one); else MinSize with the text cut short.
// Text holds the lines as they are to be shown, one line break between two.
struct TTextFit {
  int Size = 0;
  QString Text;
  bool Elided = false;
};
TTextFit FitText(const QString& text, const QFont& base, bool bold, int size, int minSize, QSizeF box);

class TFittedLabel : public QLabel {
  Q_OBJECT

 public:
  TFittedLabel(QWidget* parent, const std::string& text, int size, int minSize, bool bold, TAlphaColor colour);

  // The whole text, shown as it stands (never as rich text).
  void SetFullText(const std::string& text);
  const QString& FullText() const { return FFull; }

  // As wide as the whole text on one line at the full size, yet willing to go down to nothing.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  QString FFull;
  int FSize;
  int FMinSize;
  bool FBold;
};
