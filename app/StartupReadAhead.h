// CStartupReadAhead: the series database that the main window's start-up
// loads, read and parsed on a thread of its own while the application
// connects to its display. The main window takes the reading instead of
// reading the file again, once; everything it shows of that load (the
// messages, the core list) it still shows itself, in its place.
#pragma once
#include <string>
#include <thread>
#include <vector>

#include "presentation/DesignSession.h"

namespace kolvar {

class CStartupReadAhead : public ISeriesReadAhead {
 public:
  // Starts reading, in the current folder: the series that `stateFile`
  // names (the default design's when it names none or cannot be read).
  explicit CStartupReadAhead(std::string stateFile);
  ~CStartupReadAhead() override;
  CStartupReadAhead(const CStartupReadAhead&) = delete;
  CStartupReadAhead& operator=(const CStartupReadAhead&) = delete;

  // Waits for the reading and hands it over when it is of `file`; false
  // otherwise and on every later call.
  bool Take(const std::string& file, CSeriesReading& out) override;
  // Waits until the reading is made.
  void Wait();

 private:
  CSeriesReading reading_;
  bool have_ = false;  // a reading was made and not yet taken
  std::thread thread_;
};

}  // namespace kolvar
