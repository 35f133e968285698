/*
 * A repeating timer polls the window from the event loop, which also turns inside a modal message
 * box. Each tick answers an open box or else looks at the main window, until results or the time
 * limit end the polling.
 */
#include "ui/QtStartCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/QtWindow.h"

namespace kolvar::ui {

void ArmStartCheck(QApplication& app, int firstResult, std::initializer_list<int> printed) {
  // Only presence counts: an empty value or "0" arms the check too.
  if (!std::getenv("KOLVARQDV_TEST_EXIT_AFTER_START")) return;
  auto* poll = new QTimer(&app);
  QElapsedTimer clock;
  clock.start();
  // An initializer_list does not own its elements, so the later ticks need this copy.
  const std::vector<int> ids(printed);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, firstResult, ids] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::printf("message\t%s\t%s\n", box->windowTitle().toStdString().c_str(),
                  box->text().toStdString().c_str());
      std::fflush(stdout);
      box->done(QMessageBox::Ok);
      return;
    }
    QtWindow* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Dialogs opened over another window have a parent and are passed over.
      if (auto* q = qobject_cast<QtWindow*>(w); q && q->isVisible() && !q->parentWidget()) main = q;
    }
    if (!main) return;
    const bool timedOut = clock.elapsed() > 30000;
    if (main->GetText(firstResult).empty() && !timedOut) return;
    if (timedOut) {
      std::printf("no results\n");
    } else {
      for (int id : ids) std::printf("%d\t%s\n", id, main->GetText(id).c_str());
    }
    std::fflush(stdout);
    // Stopped before closing, so no later tick prints the results twice.
    poll->stop();
    main->close();
  });
  poll->start(50);
}

}  // namespace kolvar::ui
