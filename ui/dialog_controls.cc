// Edit fields, radio groups, text lines and push buttons.
#include "ui/dialog_controls.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "ui/toolkit/commands.h"
#include "ui/toolkit/toolkit.h"

namespace ui {
namespace {

constexpr uint8_t kRadioMark = 0x07;  // the small dot of a button that is on

// The hot-key colour inside a button or highlighted item: red on light backgrounds, yellow on
// blue and red ones.
uint8_t HotOn(uint8_t attr) {
  uint8_t bg = attr & 0xF0;
  uint8_t fg = (bg == 0x10 || bg == 0x40) ? 0x0E : 0x04;
  return static_cast<uint8_t>(bg | fg);
}

// A disabled control: dark grey on its background.
uint8_t Dimmed(uint8_t attr) { return static_cast<uint8_t>((attr & 0xF0) | 0x08); }

bool IsWordChar(char c) { return c != ' '; }

}  // namespace

// --- Field -----------------------------------------------------------------------------------------

Field::Field(const std::string& caption, int caption_row, int caption_col, int row, int col,
             int width, int max_length, int help_index)
    : Control(caption, caption_row, caption_col, help_index),
      row_(row),
      col_(col),
      width_(width),
      max_length_(std::max(1, max_length)) {}

void Field::SetText(const std::string& text) {
  text_ = text.substr(0, static_cast<size_t>(max_length_));
  pos_ = 0;
  first_ = 0;
}

int Field::LastPos() const {
  return std::min(static_cast<int>(text_.size()), max_length_ - 1);
}

void Field::MoveTo(int pos) {
  pos_ = std::clamp(pos, 0, LastPos());
  if (pos_ < first_) first_ = pos_;
  if (pos_ >= first_ + width_) first_ = pos_ - width_ + 1;
}

void Field::Insert(uint8_t c) {
  char ch = static_cast<char>(c);
  size_t pos = static_cast<size_t>(pos_);
  int len = static_cast<int>(text_.size());
  if (max_length_ == 1) {
    text_.assign(1, ch);
  } else if (!insert_ && pos_ < len) {
    text_[pos] = ch;
    MoveTo(pos_ + 1);
  } else if (len < max_length_) {
    text_.insert(pos, 1, ch);
    MoveTo(pos_ + 1);
  } else {
    return;
  }
  modified_ = true;
}

void Field::Draw(bool focused) {
  DrawCaption();
  Window& w = window();
  const Dialog& d = *dialog_;
  if (d.left_delimiter() != 0) {
    w.Write(row_, col_ - 1, std::string(1, d.left_delimiter()), scheme().text);
  }
  if (d.right_delimiter() != 0) {
    w.Write(row_, col_ + width_, std::string(1, d.right_delimiter()), scheme().text);
  }
  // A field without the focus shows the start of its text.
  int start = focused ? first_ : 0;
  std::string shown = start < static_cast<int>(text_.size()) ? text_.substr(static_cast<size_t>(start)) : "";
  shown.resize(static_cast<size_t>(width_), ' ');
  uint8_t attr = focused ? scheme().field_focus : scheme().field;
  if (disabled_) attr = Dimmed(attr);
  w.Write(row_, col_, shown, attr);
}

bool Field::Contains(int row, int col) const {
  return row == row_ && col >= col_ && col < col_ + width_;
}

bool Field::FitsIn(int width, int height) const {
  return CaptionFits(width, height) && row_ >= 1 && row_ <= height && col_ >= 1 &&
         col_ + width_ - 1 <= width;
}

void Field::PlaceCursor() const {
  window().PlaceCursor(row_, col_ + pos_ - first_);
  Tk().screen.SetCursorShape(insert_ ? CursorShape::kNormal : CursorShape::kBlock);
}

void Field::OnFocus() {
  fresh_ = true;
  MoveTo(0);
}

void Field::MoveToEnd() { MoveTo(static_cast<int>(text_.size())); }

int Field::Click(int, int col) {
  fresh_ = false;
  MoveTo(first_ + col - col_);
  return kCmdNone;
}

int Field::HandleKey(Key key, int command) {
  bool fresh = fresh_;
  fresh_ = false;
  int len = static_cast<int>(text_.size());
  switch (command) {
    case kCmdLeft: MoveTo(pos_ - 1); return kCmdNone;
    case kCmdRight: MoveTo(pos_ + 1); return kCmdNone;
    case kCmdHome: MoveTo(0); return kCmdNone;
    case kCmdEnd: MoveTo(len); return kCmdNone;
    case kCmdWordLeft: {
      int p = pos_;
      while (p > 0 && !IsWordChar(text_[static_cast<size_t>(p - 1)])) --p;
      while (p > 0 && IsWordChar(text_[static_cast<size_t>(p - 1)])) --p;
      MoveTo(p);
      return kCmdNone;
    }
    case kCmdWordRight: {
      int p = pos_;
      while (p < len && IsWordChar(text_[static_cast<size_t>(p)])) ++p;
      while (p < len && !IsWordChar(text_[static_cast<size_t>(p)])) ++p;
      MoveTo(p);
      return kCmdNone;
    }
    case kCmdInsertMode: insert_ = !insert_; return kCmdNone;
    default: break;
  }
  if (protected_) {
    return command == kCmdChar || command == kCmdBackspace || command == kCmdDelete
               ? kCmdNone
               : kNotHandled;
  }
  switch (command) {
    case kCmdBackspace:
      if (pos_ > 0 && pos_ <= len) {
        text_.erase(static_cast<size_t>(pos_ - 1), 1);
        MoveTo(pos_ - 1);
        modified_ = true;
      }
      return kCmdNone;
    case kCmdDelete:
      if (pos_ < len) {
        text_.erase(static_cast<size_t>(pos_), 1);
        MoveTo(pos_);
        modified_ = true;
      }
      return kCmdNone;
    case kCmdChar: {
      uint8_t c = KeyChar(key);
      if (!Accept(&c)) {
        fresh_ = fresh;
        return kCmdNone;
      }
      if (fresh && clear_first_ && !text_.empty()) {
        SetText("");
        modified_ = true;
      }
      Insert(c);
      return kCmdNone;
    }
    default:
      return kNotHandled;
  }
}

// --- TextField -------------------------------------------------------------------------------------

TextField::TextField(const std::string& caption, int caption_row, int caption_col, int row, int col,
                     int width, int max_length, char picture, int help_index, std::string* value)
    : Field(caption, caption_row, caption_col, row, col, width, max_length, help_index),
      picture_(picture),
      value_(value) {}

void TextField::Load() { SetText(*value_); }

// The cursor arrives after the text, so a name can be typed straight after a default path.
void TextField::OnFocus() {
  Field::OnFocus();
  MoveToEnd();
}

void TextField::Store() { *value_ = text(); }

bool TextField::Accept(uint8_t* c) const {
  if (picture_ == '!') *c = platform::UpCaseChar(*c);
  return true;
}

// --- CharField -------------------------------------------------------------------------------------

CharField::CharField(const std::string& caption, int caption_row, int caption_col,
                     const std::string& picture, int row, int col, int help_index, char* value,
                     char low, char high)
    : Field(caption, caption_row, caption_col, row, col, 1, 1, help_index),
      upper_(picture == "!"),
      value_(value),
      low_(low),
      high_(high) {}

void CharField::Load() { SetText(*value_ == 0 ? std::string() : std::string(1, *value_)); }

void CharField::Store() { *value_ = text().empty() ? ' ' : text()[0]; }

bool CharField::Accept(uint8_t* c) const {
  if (upper_) *c = platform::UpCaseChar(*c);
  return true;
}

int CharField::Validate(std::string* message) {
  if (low_ == high_) return 0;
  uint8_t c = text().empty() ? ' ' : static_cast<uint8_t>(text()[0]);
  if (c >= static_cast<uint8_t>(low_) && c <= static_cast<uint8_t>(high_)) return 0;
  *message = "Value not in valid range";
  return kErrValueRange;
}

// --- NumberField -----------------------------------------------------------------------------------

NumberField::NumberField(const std::string& caption, int caption_row, int caption_col, int row,
                         int col, int width, int help_index, uint16_t* value, uint16_t low,
                         uint16_t high)
    : Field(caption, caption_row, caption_col, row, col, width, width, help_index),
      value_(value),
      low_(low),
      high_(high) {
  set_clear_first(true);
}

void NumberField::Load() { SetText(std::to_string(*value_)); }

void NumberField::Store() { *value_ = static_cast<uint16_t>(Parse()); }

bool NumberField::Accept(uint8_t* c) const {
  return std::isdigit(*c) || *c == '-' || *c == ' ';
}

long NumberField::Parse() const {
  const std::string& t = text();
  size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return -1;
  size_t e = t.find_last_not_of(' ');
  long v = 0;
  for (size_t i = b; i <= e; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
    v = v * 10 + (t[i] - '0');
    if (v > 65535) return -1;
  }
  return v;
}

int NumberField::Validate(std::string* message) {
  long v = Parse();
  if (v < 0) {
    *message = "Invalid number";
    return kErrInvalidNumber;
  }
  long low = low_;
  long high = high_;
  if (low == high) {
    low = 0;
    high = 65535;
  }
  if (v < low || v > high) {
    *message = "Value not in valid range";
    return kErrValueRange;
  }
  return 0;
}

// --- YesNoField ------------------------------------------------------------------------------------

YesNoField::YesNoField(const std::string& caption, int caption_row, int caption_col, int row,
                       int col, int help_index, bool* value)
    : Field(caption, caption_row, caption_col, row, col, 1, 1, help_index), value_(value) {}

void YesNoField::Load() { SetText(*value_ ? "Y" : "N"); }

void YesNoField::Store() { *value_ = text() == "Y"; }

bool YesNoField::Accept(uint8_t* c) const {
  *c = platform::UpCaseChar(*c);
  return *c == 'Y' || *c == 'N';
}

// --- RadioGroup ------------------------------------------------------------------------------------

RadioGroup::RadioGroup(const std::string& caption, int caption_row, int caption_col, int row,
                       int col, int width, int height, int item_width, bool vertical,
                       int help_index, Getter get, Setter set)
    : Control(caption, caption_row, caption_col, help_index),
      row_(row),
      col_(col),
      width_(width),
      height_(height),
      item_width_(item_width),
      vertical_(vertical),
      get_(std::move(get)),
      set_(std::move(set)) {}

void RadioGroup::AddItem(const std::string& caption, int value, int row, int col) {
  Item item;
  item.caption = ParseCaption(caption);
  item.value = value;
  if (vertical_) {
    item.row = row_ + static_cast<int>(items_.size());
    item.col = col_;
    item.width = item_width_;
  } else {
    item.row = row_ + row - 1;
    item.col = col_ + col - 1;
    item.width = 4 + static_cast<int>(item.caption.text.size());
  }
  items_.push_back(std::move(item));
  if (items_.back().value == bound_ && current_ < 0) current_ = static_cast<int>(items_.size()) - 1;
}

int RadioGroup::value() const {
  return current_ >= 0 ? items_[static_cast<size_t>(current_)].value : bound_;
}

void RadioGroup::Load() {
  bound_ = get_();
  current_ = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].value == bound_) {
      current_ = static_cast<int>(i);
      break;
    }
  }
}

void RadioGroup::Store() {
  bound_ = value();
  set_(bound_);
}

void RadioGroup::Select(int index) {
  if (protected_ || index == current_) return;
  current_ = index;
  modified_ = true;
}

void RadioGroup::Draw(bool focused) {
  DrawCaption();
  Window& w = window();
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    bool on = static_cast<int>(i) == current_;
    std::string text = "( ) " + item.caption.text;
    text[1] = static_cast<char>(on ? kRadioMark : ' ');
    if (static_cast<int>(text.size()) < item.width) text.resize(static_cast<size_t>(item.width), ' ');
    uint8_t attr = focused && on ? scheme().selected : scheme().text;
    if (disabled_) attr = Dimmed(attr);
    w.Write(item.row, item.col, text, attr);
    if (item.caption.hot >= 0 && !disabled_) {
      w.SetAttr(item.row, item.col + 4 + item.caption.hot, 1,
                focused && on ? scheme().selected_hot : scheme().hot_key);
    }
  }
}

bool RadioGroup::Contains(int row, int col) const {
  return row >= row_ && row < row_ + height_ && col >= col_ && col < col_ + width_;
}

bool RadioGroup::FitsIn(int width, int height) const {
  if (!CaptionFits(width, height)) return false;
  if (row_ < 1 || col_ < 1 || row_ + height_ - 1 > height || col_ + width_ - 1 > width) return false;
  for (const Item& item : items_) {
    if (item.row < row_ || item.row >= row_ + height_ || item.col < col_ ||
        item.col + item.width - 1 > col_ + width_ - 1) {
      return false;
    }
  }
  return true;
}

int RadioGroup::HandleKey(Key, int command) {
  int n = static_cast<int>(items_.size());
  if (n == 0) return kNotHandled;
  switch (command) {
    case kCmdUp:
    case kCmdLeft:
      Select(current_ <= 0 ? n - 1 : current_ - 1);
      return kCmdNone;
    case kCmdDown:
    case kCmdRight:
      Select(current_ < 0 || current_ >= n - 1 ? 0 : current_ + 1);
      return kCmdNone;
    case kCmdHome:
    case kCmdTop:
      Select(0);
      return kCmdNone;
    case kCmdEnd:
    case kCmdBottom:
      Select(n - 1);
      return kCmdNone;
    default:
      return kNotHandled;
  }
}

int RadioGroup::Click(int row, int col) {
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (row == item.row && col >= item.col && col < item.col + item.width) {
      Select(static_cast<int>(i));
      break;
    }
  }
  return kCmdNone;
}

bool RadioGroup::ItemHotKey(char letter) {
  for (size_t i = 0; i < items_.size(); ++i) {
    const Caption& c = items_[i].caption;
    if (c.hot < 0) continue;
    if (platform::UpCaseChar(static_cast<uint8_t>(c.text[static_cast<size_t>(c.hot)])) ==
        static_cast<uint8_t>(letter)) {
      Select(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

// --- TextLine --------------------------------------------------------------------------------------

TextLine::TextLine(const std::string& text, int row, int col)
    : Control("", row, col, 0), text_(text), row_(row), col_(col) {}

void TextLine::Draw(bool) {
  if (col_ == 0) {
    window().WriteCentered(row_, text_, scheme().text);
  } else {
    window().Write(row_, col_, text_, scheme().text);
  }
}

bool TextLine::FitsIn(int width, int height) const {
  int len = static_cast<int>(text_.size());
  if (row_ < 1 || row_ > height || len > width) return false;
  return col_ == 0 || (col_ >= 1 && col_ + len - 1 <= width);
}

// --- PushButton ------------------------------------------------------------------------------------

PushButton::PushButton(const std::string& caption, int row, int col, int width, int command,
                       bool is_default, int help_index)
    : Control(caption, row, col, help_index),
      row_(row),
      col_(col),
      width_(width),
      command_(command),
      default_(is_default) {}

int PushButton::DefaultCommand() const { return default_ ? command_ : kCmdNone; }

void PushButton::Draw(bool focused) {
  bool lit = focused || (default_ && !dialog_->ButtonHasFocus());
  uint8_t attr = lit ? scheme().button_focus : scheme().button;
  if (disabled_) attr = Dimmed(scheme().button);
  int len = static_cast<int>(caption_.text.size());
  int pad = std::max(0, (width_ - len) / 2);
  std::string face(static_cast<size_t>(pad), ' ');
  face += caption_.text;
  face.resize(static_cast<size_t>(width_), ' ');
  window().Write(row_, col_, face, attr);
  if (caption_.hot >= 0 && !disabled_ && pad + caption_.hot < width_) {
    window().SetAttr(row_, col_ + pad + caption_.hot, 1, HotOn(attr));
  }
}

void PushButton::Blank() {
  window().Write(row_, col_, std::string(static_cast<size_t>(width_), ' '), scheme().text);
}

bool PushButton::Contains(int row, int col) const {
  return row == row_ && col >= col_ && col < col_ + width_;
}

bool PushButton::FitsIn(int width, int height) const {
  return row_ >= 1 && row_ <= height && col_ >= 1 && col_ + width_ - 1 <= width;
}

int PushButton::HandleKey(Key key, int command) {
  if (command == kCmdSelect || (command == kCmdChar && KeyChar(key) == ' ')) return command_;
  return kNotHandled;
}

int PushButton::Click(int, int) { return command_; }

}  // namespace ui
