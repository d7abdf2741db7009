#include <QApplication>
#include <QKeyEvent>

#include <climits>

#include "U_GUI.h"
#include "U_HistoryFrame.h"

namespace {

bool Within(QObject* object, const QWidget* ancestor) {
  for (QObject* o = object; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

// Keys reach the window before the focused control, as window-wide keys do.
bool TGUIForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return QMainWindow::eventFilter(watched, event);
  if (static_cast<QWidget*>(watched)->window() != this) return QMainWindow::eventFilter(watched, event);
  bool consumed = false;
  Guarded([&] { consumed = FormKeyDown(*static_cast<QKeyEvent*>(event), watched); });
  return consumed || QMainWindow::eventFilter(watched, event);
}

bool TGUIForm::FormKeyDown(const QKeyEvent& event, QObject* receiver) {
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (key == Qt::Key_F11 || (key == Qt::Key_F && (mods & Qt::ControlModifier) && (mods & Qt::MetaModifier))) {
    ToggleDistractionFree(!FDistractionFree);
    return true;
  }
  if (key == Qt::Key_Escape) {
    StopGameCommand();
    return true;
  }
  // The move list steps through the game with keys of its own; one press
  // seeks once, by the list's step or by the window's, never by both.
  if (!FHistoryFrame->Navigating() || Within(receiver, FHistoryFrame->Grid())) return false;
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Home: FHistoryFrame->SeekTo(0); return true;
    case Qt::Key_PageDown:
    case Qt::Key_End: FHistoryFrame->SeekTo(INT_MAX); return true;
    case Qt::Key_Left:
    case Qt::Key_Up: FHistoryFrame->SeekBy(-1); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: FHistoryFrame->SeekBy(1); return true;
    default: return false;
  }
}
