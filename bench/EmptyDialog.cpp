// The other side of the on-screen cold start: a plain empty QDialog of the
// given size ("kolvar_bench_empty WIDTH HEIGHT"), shown by a bare
// QApplication with nothing of the program's own set-up (no runtime or
// session-bus preparation, no fonts, styles or translations), until it is
// killed.
#include <QApplication>
#include <QDialog>
#include <cstdlib>

int main(int argc, char** argv) {
  const int width = argc > 2 ? std::atoi(argv[1]) : 1023;
  const int height = argc > 2 ? std::atoi(argv[2]) : 686;
  int qargc = 1;
  QApplication app(qargc, argv);
  QDialog d;
  d.setWindowTitle(QStringLiteral("KolvarQDV"));
  d.setFixedSize(width, height);
  d.show();
  return app.exec();
}
