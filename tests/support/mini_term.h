// A very small terminal for reading back what the host sends: cursor moves, clears, colours and
// UTF-8 characters on a grid. Mode switches (ESC[?...h/l) are noted, not acted on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn::testing {

// Replays terminal output onto a fixed grid that a test can read back by cell, by row or as text.
// Feed takes the bytes apart: it moves the cursor itself, stores characters through Put and leaves
// sequences to Escape, which passes colour changes on to Sgr. The cursor, the current colours and
// any unfinished bytes carry over between calls, so output may arrive in pieces. The grid neither
// scrolls nor wraps.
class MiniTerm {
 public:
  struct Cell {
    std::string glyph = " ";
    std::string fg;  // the SGR form last set: "38;2;r;g;b", "38;5;n", "31"...; empty: default
    std::string bg;
    bool blink = false;
  };

  MiniTerm(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  // Takes bytes; a sequence cut off at the end waits for the next call.
  void Feed(std::string_view bytes) {
    pending_ += bytes;
    std::size_t i = 0;
    while (i < pending_.size()) {
      const auto b = static_cast<unsigned char>(pending_[i]);
      if (b == 0x1B) {
        const std::size_t used = Escape(i);
        if (used == 0) break;
        i += used;
      } else if (b == '\r') {
        column_ = 0;
        ++i;
      } else if (b == '\n') {
        column_ = 0;  // the tests read output written with ONLCR in mind
        // On the last row the cursor stays put, so later text overwrites that row instead of
        // scrolling.
        if (++row_ >= rows_) row_ = rows_ - 1;
        ++i;
      } else {
        // The lead byte gives the character's length: E2h lies between E0h and F0h, so 3 bytes.
        std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (i + n > pending_.size()) break;
        Put(pending_.substr(i, n));
        i += n;
      }
    }
    pending_.erase(0, i);
  }

  // Both are counted from 0 and must lie inside the grid; nothing checks them here.
  const Cell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  std::string Row(int row) const {
    std::string s;
    for (int c = 0; c < columns_; ++c) s += at(row, c).glyph;
    return s;
  }
  std::string Text() const {
    std::string s;
    for (int r = 0; r < rows_; ++r) s += Row(r) + "\n";
    return s;
  }
  const std::vector<std::string>& modes() const { return modes_; }

 private:
  void Put(const std::string& glyph) {
    // After the last column column_ equals columns_, and further characters are dropped until the
    // cursor moves.
    if (row_ < rows_ && column_ < columns_) {
      Cell& c = cells_[static_cast<std::size_t>(row_ * columns_ + column_)];
      c.glyph = glyph;
      c.fg = fg_;
      c.bg = bg_;
      c.blink = blink_;
    }
    if (column_ < columns_) ++column_;
  }

  // Bytes used by the sequence at `i`, 0 when it is not complete yet.
  std::size_t Escape(std::size_t i) {
    if (i + 1 >= pending_.size()) return 0;
    // Anything but ESC[ is skipped as two bytes without effect.
    if (pending_[i + 1] != '[') return 2;
    std::size_t j = i + 2;
    while (j < pending_.size() && (pending_[j] < 0x40 || pending_[j] > 0x7E)) ++j;
    if (j >= pending_.size()) return 0;
    const std::string params = pending_.substr(i + 2, j - i - 2);
    const char final = pending_[j];
    if (!params.empty() && params[0] == '?') {
      // Kept without the ESC[, so hiding the cursor is noted as "?25l".
      modes_.push_back(params + final);
    } else if (final == 'H') {
      const auto semi = params.find(';');
      // The sequence counts from 1 and the grid from 0: "5;10" becomes row 4, column 9. No
      // parameters mean the top left corner.
      row_ = params.empty() ? 0 : std::stoi(params.substr(0, semi)) - 1;
      column_ = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
    } else if (final == 'J' && params == "2") {
      // The cursor and the current colours stay as they are.
      cells_.assign(cells_.size(), Cell{});
    } else if (final == 'm') {
      Sgr(params);
    }
    return j + 1 - i;
  }

  void Sgr(const std::string& params) {
    std::vector<std::string> p;
    std::size_t from = 0;
    for (;;) {
      const auto semi = params.find(';', from);
      // Without a further semicolon the length runs past the end and substr takes the rest. Empty
      // params thus give one empty field, read below as 0, so ESC[m resets.
      p.push_back(params.substr(from, semi - from));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      const int v = p[k].empty() ? 0 : std::stoi(p[k]);
      // Glues a colour code to its arguments and moves k past them; otherwise the last 5 of
      // "38;5;5" would be read as blink.
      auto join = [&](std::size_t count) {
        std::string s = p[k];
        for (std::size_t n = 1; n <= count && k + n < p.size(); ++n) s += ";" + p[k + n];
        k += count;
        return s;
      };
      if (v == 0) {
        fg_.clear();
        bg_.clear();
        blink_ = false;
      } else if (v == 38 || v == 48) {
        std::string& target = v == 38 ? fg_ : bg_;
        target = join(k + 1 < p.size() && p[k + 1] == "2" ? 4 : 2);
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg_ = p[k];
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg_ = p[k];
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      }
    }
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  std::string fg_, bg_;
  bool blink_ = false;
  std::string pending_;
  std::vector<std::string> modes_;
};

}  // namespace tarn::testing
