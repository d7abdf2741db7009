// Counts the style changes a widget is told of: a new style sheet on the
// widget or on one of its parents restyles it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

class TStyleChanges : public QObject {
 public:
  explicit TStyleChanges(QWidget* widget) { widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StyleChange) ++Count;
    return false;
  }
};
