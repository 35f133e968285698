/*
 * Hands the export flow shared with the spice command one output and a maker that reports success
 * each time; the document is written without the disk conversion.
 */
#include "MasCommand.h"

#include "SpiceCommand.h"
#include "text/Text.h"

namespace kolvar::cli {

namespace {


}  // namespace

int MasMain(const std::vector<std::string>& args) {
  return RunExport(args, {{"--out", {}}}, Text(TextId::CliMasUsage), /*diskText=*/false,
                   [](const exchange::CExportDesign& design, int, std::string& text) {
                     text = exchange::MasDocument(design);
                     return Status::OK();
                   });
}

}  // namespace kolvar::cli
