// What the headless main window shows, in the record kolvarqdv-calc prints
// from (CShownState): its result texts, tips and messages. The lists, the
// wire spins and the red marks the calculator prints from the design
// session's own records, which must be what the window's controls show:
// every difference is a test failure.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/KolvarDlg.h"
#include "presentation/DesignSession.h"
#include "ui/Headless.h"

namespace kolvar::testing {

inline CShownState ShownOf(const CKolvarDlg& dlg, const ui::HeadlessWindow& w,
                           const std::vector<ui::ShownMessage>& messages) {
  CShownState shown;
  shown.inputs = dlg.inputs;
  for (size_t i = 0; i < layout::kResultIds.size(); ++i)
    shown.texts[i] = w.GetText(layout::kResultIds[i]);
  for (size_t i = 0; i < layout::kResultTools.size(); ++i)
    shown.tips[i] = w.ToolText(layout::kResultTools[i].tool);
  for (const auto& m : messages) shown.messages.push_back({m.caption, m.text});
  for (int id : {layout::kListSeries, layout::kListOrder, layout::kListCore}) {
    EXPECT_EQ(dlg.List(id).selected, w.ListSelected(id)) << "list " << id;
    EXPECT_EQ(static_cast<int>(dlg.List(id).entries.size()), w.ListCount(id)) << "list " << id;
    for (int i = 0; i < w.ListCount(id); ++i) EXPECT_EQ(dlg.List(id).Text(i), w.ListText(id, i));
  }
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(dlg.WireSpin(k), w.SpinPos(layout::kSpinWire[k])) << "spin " << k;
  for (int id : layout::kResultIds) EXPECT_EQ(dlg.Marked(id), w.HasWarning(id)) << "result " << id;
  return shown;
}

}  // namespace kolvar::testing
