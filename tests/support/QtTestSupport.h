// What the QtTest tests share: the offscreen platform reports the features
// it lacks (raise, size hints, keyboard grabs of a popup); those lines are dropped, every other message
// of Qt's passes on. And a program folder holding the shipped catalogue.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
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
