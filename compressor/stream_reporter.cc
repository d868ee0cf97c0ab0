// Messages as lines of text; see stream_reporter.h.
#include "compressor/stream_reporter.h"

#include "platform/cp437.h"

namespace compressor {

void StreamReporter::ShowMessage(const std::string& title, const std::string& text) {
  const size_t first = title.find_first_not_of(' ');
  const size_t last = title.find_last_not_of(' ');
  const std::string bare_title =
      first == std::string::npos ? std::string() : title.substr(first, last - first + 1);
  // Names in a message come from outside: a control character in one must not act on a terminal.
  *out_ << platform::Cp437ToUtf8(platform::ShowControlCharacters(bare_title + " " + text)) << '\n'
        << std::flush;
}

}  // namespace compressor
