// What the QtTest tests share: the offscreen platform reports the features
// it lacks (raise, size hints, keyboard grabs of a popup); those lines are dropped, every other message
// of Qt's passes on. And a program folder holding the shipped catalogue.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

namespace kolvar::testing {

inline QtMessageHandler& PreviousMessageHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

inline void FilterOffscreenNoise(QtMsgType type, const QMessageLogContext& context,
                                 const QString& msg) {
  if (msg.contains(QLatin1String("does not support raise()")) ||
      msg.contains(QLatin1String("does not support propagateSizeHints()")) ||
      msg.contains(QLatin1String("does not support grabbing the keyboard"))) {
    return;
  }
  if (PreviousMessageHandler() != nullptr) PreviousMessageHandler()(type, context, msg);
}

// Runs xdotool with `args` (real input through the X server) while the
// event loop turns every `pollMs`, so the window takes the events as they
// arrive; at most 20 s. Empty when it ran well, else what went wrong.
inline QString Xdotool(const QStringList& args, int pollMs = 10) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(5000)) return QStringLiteral("xdotool does not start: ") + p.errorString();
  const QDeadlineTimer deadline(20000);
  while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(pollMs);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(2000);
    return QStringLiteral("xdotool took over 20 s");
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("xdotool failed: ") + QString::fromLocal8Bit(p.readAll());
  return {};
}

// Installs the filter (call once, in initTestCase).
inline void InstallOffscreenNoiseFilter() {
  PreviousMessageHandler() = qInstallMessageHandler(FilterOffscreenNoise);
}

// Copies every file of the folder `data` into `folder` and makes it the
// current folder; false when a copy or the change fails.
inline bool EnterCatalogueFolder(const QTemporaryDir& folder, const QString& data) {
  if (!folder.isValid()) return false;
  for (const QFileInfo& f : QDir(data).entryInfoList(QDir::Files)) {
    if (!QFile::copy(f.absoluteFilePath(), folder.filePath(f.fileName()))) return false;
  }
  return QDir::setCurrent(folder.path());
}

}  // namespace kolvar::testing
