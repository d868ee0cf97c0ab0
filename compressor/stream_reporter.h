// The Reporter for runs without a terminal: no screen at all; each message is one line on a text
// stream (standard error), its title and its text, in UTF-8; progress is silent and stops when
// the interrupt check says so.
#pragma once

#include <functional>
#include <ostream>

#include "compressor/reporter.h"

namespace compressor {

class StreamReporter : public Reporter {
 public:
  // stop_requested: polled at every progress step; true cancels the operation (Ctrl-C).
  StreamReporter(std::ostream* out, std::function<bool()> stop_requested)
      : out_(out), stop_requested_(std::move(stop_requested)) {}

  void ShowMessage(const std::string& title, const std::string& text) override;
  void OpenProgress(const std::string&, int, const std::string&, const std::string&,
                    uint64_t) override {}
  bool UpdateProgress(int, uint32_t, uint32_t) override { return !stop_requested_(); }
  void CloseProgress() override {}

 private:
  std::ostream* out_;
  std::function<bool()> stop_requested_;
};

}  // namespace compressor
