// What the QtTest tests share: the offscreen platform reports the features
// it lacks (raise, size hints, keyboard grabs of a popup); those lines are dropped, every other message
// of Qt's passes on.
#pragma once

#include <QString>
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

}  // namespace kolvar::testing
