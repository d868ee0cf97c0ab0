// The ncurses back end. ncurses owns the output side (terminal modes, colours, sending changed
// cells); input is read as raw bytes and decoded by KeyDecoder, which knows the escape sequences and
// SGR mouse reports the program needs, including drags.
#include "ui/term/ncurses_terminal.h"

#include <curses.h>
#include <term.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/termination.h"

namespace ui {
namespace {

volatile sig_atomic_t g_resized = 0;
bool g_active = false;
bool g_many_colors = false;

// DOS colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey) to
// curses colour numbers.
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void OnResize(int) { g_resized = 1; }

void WriteRaw(const char* s) {
  ssize_t ignored = ::write(STDOUT_FILENO, s, std::strlen(s));
  (void)ignored;
}

void SetUpColors() {
  start_color();
  g_many_colors = COLORS >= 16 && COLOR_PAIRS >= 129;
  if (g_many_colors) {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        short curses_fg = static_cast<short>(kCursesColor[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(1 + bg * 16 + fg), curses_fg, kCursesColor[bg]);
      }
    }
    return;
  }
  // Eight colours: bright foregrounds become bold. Pair 0 is fixed as grey on black, so
  // black on black takes the pair number that grey on black would have had.
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      int index = bg * 8 + fg;
      if (index == 7 || index >= COLOR_PAIRS) continue;
      short pair = static_cast<short>(index == 0 ? 7 : index);
      init_pair(pair, kCursesColor[fg], kCursesColor[bg]);
    }
  }
}

void PairFor(uint8_t attr, short* pair, attr_t* extra) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  *extra = A_NORMAL;
  if (g_many_colors) {
    *pair = static_cast<short>(1 + bg * 16 + fg);
    return;
  }
  if (fg & 8) *extra = A_BOLD;
  int index = bg * 8 + (fg & 7);
  *pair = static_cast<short>(index == 7 ? 0 : index == 0 ? 7 : index);
}

void PutCell(int row, int col, Cell cell) {
  wchar_t text[2] = {static_cast<wchar_t>(platform::Cp437ToUnicode(cell.ch)), 0};
  short pair;
  attr_t extra;
  PairFor(cell.attr, &pair, &extra);
  cchar_t cc;
  setcchar(&cc, text, extra, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

}  // namespace

bool NcursesTerminal::Usable(std::string* problem) {
  const char* term = std::getenv("TERM");
  std::string name = term != nullptr ? term : "";
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    *problem = name.empty() ? "TERM is not set"
                            : "the terminal type \"" + name + "\" is not known on this system";
    return false;
  }
  // Without cursor addressing only the last row could ever be drawn.
  const char* cup = tigetstr(const_cast<char*>("cup"));
  bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    *problem = "the terminal type \"" + name + "\" cannot place the cursor";
    return false;
  }
  return true;
}

NcursesTerminal::NcursesTerminal() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  initscr();
  raw();
  noecho();
  nonl();
  SetUpColors();
  g_active = true;
  struct sigaction sa = {};
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  EnableMouse(true);
  CheckSize();
}

NcursesTerminal::~NcursesTerminal() { RestoreAtExit(); }

void NcursesTerminal::RestoreAtExit() {
  if (!g_active) return;
  g_active = false;
  WriteRaw("\x1b[?1002l\x1b[?1006l");
  curs_set(1);
  endwin();
}

void NcursesTerminal::EnableMouse(bool on) {
  WriteRaw(on ? "\x1b[?1002h\x1b[?1006h" : "\x1b[?1002l\x1b[?1006l");
}

void NcursesTerminal::CheckSize() {
  struct winsize ws = {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  too_small_ = LINES < kScreenRows || COLS < kScreenCols;
  full_redraw_ = true;
}

void NcursesTerminal::DrawTooSmall() {
  erase();
  std::string line1 = "Tarvolin needs a terminal of at least 80 x 25 characters.";
  std::string line2 = "This one is " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                      ": please make it larger.";
  mvaddnstr(0, 0, line1.c_str(), COLS);
  if (LINES > 1) mvaddnstr(1, 0, line2.c_str(), COLS);
  refresh();
}

void NcursesTerminal::Present(const Screen& screen) {
  if (suspended_) return;
  if (g_resized) {
    g_resized = 0;
    CheckSize();
  }
  last_ = screen;
  have_last_ = true;
  if (too_small_) {
    DrawTooSmall();
    return;
  }
  if (full_redraw_) erase();
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      Cell cell = screen.At(r, c);
      if (full_redraw_ || !(cell == shown_.At(r, c))) {
        PutCell(r - 1, c - 1, cell);
        shown_.PutCell(r, c, cell);
      }
    }
  }
  full_redraw_ = false;
  switch (screen.cursor_shape()) {
    case CursorShape::kHidden: curs_set(0); break;
    case CursorShape::kNormal: curs_set(1); break;
    case CursorShape::kBlock: curs_set(2); break;
  }
  move(screen.cursor_row() - 1, screen.cursor_col() - 1);
  refresh();
}

bool NcursesTerminal::Poll(Event* event, int timeout_ms) {
  for (;;) {
    if (decoder_.Next(event)) {
      // While the screen cannot be shown nobody can see what a key would answer: input is dropped,
      // Escape included, until the terminal is large enough again.
      if (too_small_) continue;
      return true;
    }
    if (g_resized && have_last_) Present(last_);
    // A lone Escape waits briefly for the rest of a sequence.
    int wait = decoder_.pending() ? 30 : timeout_ms;
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int n = ::poll(&pfd, 1, wait);
    if (n < 0) {
      if (errno == EINTR && platform::TerminationRequested() == 0) continue;
      return false;
    }
    if (n == 0) {
      if (decoder_.pending()) {
        decoder_.Flush();
        continue;
      }
      return false;
    }
    char buf[256];
    ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: nobody can answer any more. The program ends as on a hangup, after
      // the operation under way has stopped and cleaned up.
      platform::RequestTermination(SIGHUP);
      return false;
    }
    if (got < 0) continue;
    decoder_.Feed(std::string(buf, static_cast<size_t>(got)));
  }
}

void NcursesTerminal::Suspend() {
  if (suspended_) return;
  suspended_ = true;
  EnableMouse(false);
  endwin();
}

void NcursesTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  refresh();
  EnableMouse(true);
  CheckSize();
  if (have_last_) Present(last_);
}

}  // namespace ui
