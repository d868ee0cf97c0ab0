// The controls of a dialog: edit fields (text, character, number, yes/no), radio groups, fixed
// text lines and push buttons. Each field is bound to a variable of the caller through a getter
// and a setter; the adders of dialog_build.h make those from plain pointers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {

// An edit area of one row: a caption, then width cells at (row, col) showing the edited text,
// which scrolls sideways when it is longer than the area.
class Field : public Control {
 public:
  bool TakesCharacters() const override { return true; }
  void Draw(bool focused) override;
  bool Contains(int row, int col) const override;
  bool FitsIn(int width, int height) const override;
  int HandleKey(Key key, int command) override;
  int Click(int row, int col) override;
  void PlaceCursor() const override;
  void OnFocus() override;

  // The text as edited.
  const std::string& text() const { return text_; }

 protected:
  Field(const std::string& caption, int caption_row, int caption_col, int row, int col, int width,
        int max_length, int help_index);
  // Filters a typed character: false refuses it; it may be changed (upper case).
  virtual bool Accept(uint8_t* c) const = 0;
  // Replaces the edited text and puts the cursor at its start.
  void SetText(const std::string& text);
  // Puts the cursor after the last character.
  void MoveToEnd();
  // When set, a character typed first after the field got the focus replaces the whole text.
  void set_clear_first(bool clear_first) { clear_first_ = clear_first; }

 private:
  void Insert(uint8_t c);
  void MoveTo(int pos);
  // The last position the cursor may take.
  int LastPos() const;

  int row_;
  int col_;
  int width_;
  int max_length_;
  std::string text_;
  int pos_ = 0;    // cursor position in text_
  int first_ = 0;  // first character shown
  bool insert_ = true;
  bool clear_first_ = false;
  bool fresh_ = false;  // focus just arrived, nothing typed or moved yet
};

// A counted string; picture '!' forces upper case, 'X' takes any character.
class TextField : public Field {
 public:
  TextField(const std::string& caption, int caption_row, int caption_col, int row, int col,
            int width, int max_length, char picture, int help_index, std::string* value);
  void Load() override;
  void Store() override;
  void OnFocus() override;

 protected:
  bool Accept(uint8_t* c) const override;

 private:
  char picture_;
  std::string* value_;
};

// One character; picture "!" forces upper case. An inclusive range is enforced when its ends
// differ.
class CharField : public Field {
 public:
  CharField(const std::string& caption, int caption_row, int caption_col, const std::string& picture,
            int row, int col, int help_index, char* value, char low, char high);
  void Load() override;
  void Store() override;
  int Validate(std::string* message) override;

 protected:
  bool Accept(uint8_t* c) const override;

 private:
  bool upper_;
  char* value_;
  char low_;
  char high_;
};

// An unsigned 16-bit number typed as digits ("9" pictures); equal range ends mean 0 to 65535. The
// first digit typed after the field got the focus replaces the number shown.
class NumberField : public Field {
 public:
  NumberField(const std::string& caption, int caption_row, int caption_col, int row, int col,
              int width, int help_index, uint16_t* value, uint16_t low, uint16_t high);
  void Load() override;
  void Store() override;
  int Validate(std::string* message) override;

 protected:
  bool Accept(uint8_t* c) const override;

 private:
  // The typed number, or -1 when the text is not one (or exceeds 65535).
  long Parse() const;
  uint16_t* value_;
  uint16_t low_;
  uint16_t high_;
};

// A truth value shown and typed as Y or N.
class YesNoField : public Field {
 public:
  YesNoField(const std::string& caption, int caption_row, int caption_col, int row, int col,
             int help_index, bool* value);
  void Load() override;
  void Store() override;

 protected:
  bool Accept(uint8_t* c) const override;

 private:
  bool* value_;
};

// Radio buttons, one of which is on. A vertical group stacks its items one per row, each
// item_width wide; a horizontal group places each at its own row and column inside the group.
class RadioGroup : public Control {
 public:
  using Getter = std::function<int()>;
  using Setter = std::function<void(int)>;
  RadioGroup(const std::string& caption, int caption_row, int caption_col, int row, int col,
             int width, int height, int item_width, bool vertical, int help_index, Getter get,
             Setter set);

  // Adds a button; row and col (1-based inside the group) matter only in horizontal groups.
  void AddItem(const std::string& caption, int value, int row = 1, int col = 1);
  // The value of the button that is on (the bound value when none is).
  int value() const;

  bool UsesArrows() const override { return true; }
  void Draw(bool focused) override;
  bool Contains(int row, int col) const override;
  bool FitsIn(int width, int height) const override;
  int HandleKey(Key key, int command) override;
  int Click(int row, int col) override;
  bool ItemHotKey(char letter) override;
  void Load() override;
  void Store() override;

 private:
  struct Item {
    Caption caption;
    int value;
    int row;  // interior row and column of the item's first cell
    int col;
    int width;
  };
  void Select(int index);

  int row_;
  int col_;
  int width_;
  int height_;
  int item_width_;
  bool vertical_;
  Getter get_;
  Setter set_;
  std::vector<Item> items_;
  int current_ = -1;  // the button that is on; -1 when the bound value matches none
  int bound_ = 0;     // the bound value as loaded
};

// Fixed text at a row and column, or centred in the row when col is 0.
class TextLine : public Control {
 public:
  TextLine(const std::string& text, int row, int col);
  bool CanFocus() const override { return false; }
  void Draw(bool focused) override;
  bool Contains(int, int) const override { return false; }
  bool FitsIn(int width, int height) const override;

 private:
  std::string text_;
  int row_;
  int col_;
};

// A push button: the caption centred in width cells; pressing it ends the dialog's run with its
// command. Enter in a field presses the default button.
class PushButton : public Control {
 public:
  PushButton(const std::string& caption, int row, int col, int width, int command, bool is_default,
             int help_index);
  bool IsButton() const override { return true; }
  int DefaultCommand() const override;
  int command() const { return command_; }
  void Draw(bool focused) override;
  void Blank() override;
  bool Contains(int row, int col) const override;
  bool FitsIn(int width, int height) const override;
  int HandleKey(Key key, int command) override;
  int Click(int row, int col) override;
  int HotKey() override { return command_; }

 private:
  int row_;
  int col_;
  int width_;
  int command_;
  bool default_;
};

}  // namespace ui
