#include "app/StartupReadAhead.h"

#include <utility>

#include "catalogue/FileIO.h"
#include "design/DesignFile.h"
#include "design/DesignInputs.h"

namespace kolvar {

CStartupReadAhead::CStartupReadAhead(std::string stateFile) {
  thread_ = std::thread([this, state = std::move(stateFile)] {
    // The series is that of the design the window starts with: the state
    // file's, else the default design's (a failed read changes nothing).
    CDesignInputs design;
    (void)ReadDesign(design, state);
    const std::string& name = design.series;
    if (!name.empty() && !IsSafeSeriesName(name)) return;  // the loader refuses it
    reading_.file = name + ".txt";
    reading_.read = ReadTextFile(reading_.file, reading_.text, kDatabaseFileCap);
    if (reading_.read.ok()) {
      reading_.series = reading_.before;
      reading_.parsed = ParseSeriesDatabase(reading_.text, reading_.series, &reading_.warnings);
    }
    have_ = true;
  });
}

CStartupReadAhead::~CStartupReadAhead() { Wait(); }

void CStartupReadAhead::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool CStartupReadAhead::Take(const std::string& file, CSeriesReading& out) {
  Wait();
  const bool mine = have_ && reading_.file == file;
  have_ = false;
  if (mine) out = std::move(reading_);
  return mine;
}

}  // namespace kolvar
