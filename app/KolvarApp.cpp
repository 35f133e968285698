/*
 * Hands a local main window its companions and optional read-ahead before running it modally.
 */
#include "app/KolvarApp.h"

#include "app/KolvarDlg.h"

namespace kolvar {

bool CKolvarApp::InitInstance() {
  CKolvarDlg dlg(factory_);
  for (ICompanionWindow* c : companions_) dlg.AddCompanion(*c);
  if (readAhead_ != nullptr) dlg.UseReadAhead(*readAhead_);
  dlg.DoModal();
  return false;
}

}  // namespace kolvar
