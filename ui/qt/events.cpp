// Event processing and the mouse cursor.
#include <QApplication>
#include <QCursor>

#include "ui/qt/busy.h"
#include "ui/qt/frames.h"
#include "ui/qt/show.h"
#include "ui/qt/state.h"
#include "ui/toolkit.h"

int ProcessSystemEvents(void) {
  tk::Beat();
  tk::FlushPending();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  tk::DrawDueFrame();
  tk::Beat();
  return 0;
}

int ProcessDrawEvents(void) {
  // Only the pending repaints: no input, no queued work, so no callback runs here.
  tk::FlushPending();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
  tk::DrawFrameNow();
  return 0;
}

int SetMouseCursor(int cursor) {
  if (cursor == CURSOR_BUSY) {
    if (QApplication::overrideCursor())
      QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
      QApplication::setOverrideCursor(Qt::WaitCursor);
    // A long call follows: what the program wrote before it is shown during it.
    ProcessDrawEvents();
  } else if (cursor == CURSOR_RESTORE) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  } else {
    return UIE_BAD_ARGUMENT;
  }
  tk::state.cursor = cursor;
  return 0;
}
