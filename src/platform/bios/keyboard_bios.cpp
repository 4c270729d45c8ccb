#include "platform/bios/keyboard_bios.h"

namespace tarn::platform {

void KeyboardBios::PressKey(Key key, KeyModifiers mods) {
  if (mods.alt) {
    if (auto digit = KeypadDigit(key)) {
      alt_code_ = (alt_code_.value_or(0) * 10 + *digit) % 256;
      return;
    }
  }
  if (auto keystroke = TranslateKey(key, mods)) Push(*keystroke);
}

void KeyboardBios::ReleaseAlt() {
  if (alt_code_) {
    auto word = static_cast<std::uint16_t>(*alt_code_);
    Push({word, word});
    alt_code_.reset();
  }
}

bool KeyboardBios::Push(const Keystroke& keystroke) {
  if (count_ == kCapacity) return false;
  ring_[(head_ + count_) % kCapacity] = keystroke;
  ++count_;
  return true;
}

void KeyboardBios::DropExtendedOnlyAtHead() {
  while (count_ > 0 && !ring_[head_].standard) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
}

Keystroke KeyboardBios::Pop() {
  Keystroke k = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return k;
}

std::optional<std::uint16_t> KeyboardBios::CheckKey() {
  DropExtendedOnlyAtHead();
  if (count_ == 0) host_.OnInputWait();
  DropExtendedOnlyAtHead();
  std::optional<std::uint16_t> result;
  if (count_ > 0) result = ring_[head_].standard;
  clock_.Spend(cost::kServiceCall_ns);
  return result;
}

void KeyboardBios::WaitForKey() {
  // The BIOS halts until the next keyboard interrupt; machine time runs on meanwhile.
  while (count_ == 0) {
    host_.OnInputWait();
    if (count_ != 0) return;
    if (host_.InputBeforeNextFrame()) {
      clock_.Spend(cost::kServiceCall_ns);
    } else {
      clock_.SpendUntilNextEvent(cost::kServiceCall_ns);
    }
  }
}

std::uint16_t KeyboardBios::ReadKey() {
  clock_.Spend(cost::kServiceCall_ns);
  for (;;) {
    DropExtendedOnlyAtHead();
    if (count_ > 0) return *Pop().standard;
    WaitForKey();
  }
}

std::uint16_t KeyboardBios::ReadKeyExtended() {
  clock_.Spend(cost::kServiceCall_ns);
  WaitForKey();
  return Pop().extended;
}

std::vector<Keystroke> KeyboardBios::contents() const {
  std::vector<Keystroke> out;
  for (std::size_t i = 0; i < count_; ++i) out.push_back(ring_[(head_ + i) % kCapacity]);
  return out;
}

}  // namespace tarn::platform
