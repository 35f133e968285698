// A check of a whole start of the program, for the installation test: with
// KOLVARQDV_TEST_EXIT_AFTER_START set in the environment, the program
// prints the texts of some of its result fields as soon as its first
// results are shown, and then closes its main window as the close box does
// (so the state file is written, as on every exit). Without the variable
// nothing changes.
#pragma once

#include <initializer_list>

class QApplication;

namespace kolvar::ui {

// Arms the check when KOLVARQDV_TEST_EXIT_AFTER_START is set. The first
// results are there once the main window's field `firstResult` is not
// empty; then one line "<id>\t<text>" for each of `printed` goes to
// standard output. A message box that opens meanwhile is printed as
// "message\t<caption>\t<text>" and answered with OK. After 30 s without
// results the line "no results" is printed and the window closed.
void ArmStartCheck(QApplication& app, int firstResult, std::initializer_list<int> printed);

}  // namespace kolvar::ui
