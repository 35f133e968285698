#include "app/KolvarApp.h"

#include "app/KolvarDlg.h"

namespace kolvar {

bool CKolvarApp::InitInstance() {
  CKolvarDlg dlg(factory_);
  dlg.DoModal();
  return false;
}

}  // namespace kolvar
