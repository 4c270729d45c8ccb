// Page keys to PC keys: KeyboardEvent.code names the physical key, never the layout's letter,
// so the program sees the keyboard of a US 101-key PC whatever the browser is set to.
#pragma once

#include <emscripten/html5.h>

#include <string_view>

#include "platform/bios/keys.h"

namespace tarn::host {

// The PC key at the place of `code`; Key::kNone for keys that make no keystroke of their own
// (Shift, Ctrl, Alt, the lock keys) and keys a 101-key board lacks.
platform::Key KeyForCode(std::string_view code);

// The shift and lock state of a key event as the BIOS keeps it. The page reports no lock
// state, so it is read off the key's meaning: a keypad digit means NumLock is on, a letter of
// the other case than Shift gives means CapsLock is.
platform::KeyModifiers ModifiersForEvent(const EmscriptenKeyboardEvent& e);

// True for the keys the browser keeps: reload, navigation, zoom, full screen, find, print,
// tabs, windows, its menus and its tools. The page leaves them to the browser and the program
// never sees them, as if they had not been pressed.
bool BrowserKeepsKey(const EmscriptenKeyboardEvent& e);

}  // namespace tarn::host
