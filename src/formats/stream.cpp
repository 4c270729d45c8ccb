/*
 * Settles the canvas width before a character stream is drawn, and afterwards joins canvas and
 * record into the result.
 */
#include "formats/stream.h"

namespace tarn::formats {

int StreamWidth(const SauceSplit& split, std::string& error) {
  if (!split.sauce || split.sauce->data_type != kSauceCharacter || split.sauce->tinfo1 == 0) {
    return 80;
  }
  const int width = split.sauce->tinfo1;
  if (width > kMaxColumns) {
    error = "the record asks for " + std::to_string(width) + " columns; at most " +
            std::to_string(kMaxColumns) + " are read";
    return 0;
  }
  return width;
}

ReadResult FinishStream(Canvas& canvas, SauceSplit& split) {
  if (!canvas.ok()) return Failure(canvas.error());
  Picture picture = canvas.Finish();
  if (split.sauce) {
    ApplySauceFlags(*split.sauce, picture);
    // Moved only after the flags have been read from it; the split's record is spent afterwards.
    picture.sauce = std::move(split.sauce);
  }
  return {std::move(picture), {}};
}

}  // namespace tarn::formats
