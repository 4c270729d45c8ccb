// What the readers of character streams (ANSI, PCBoard, Avatar, TundraDraw) share.
#pragma once

#include <string>

#include "formats/canvas.h"
#include "formats/sauce.h"

namespace tarn::formats {

// The width a stream is drawn at: the record's TInfo1 for character art, else 80. 0 with `error`
// when the record asks for more than kMaxColumns.
int StreamWidth(const SauceSplit& split, std::string& error);

// The canvas as a picture with the record's fields and flags, or the canvas's error.
ReadResult FinishStream(Canvas& canvas, SauceSplit& split);

}  // namespace tarn::formats
