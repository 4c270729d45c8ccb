// Packs the page was given: files picked or dropped on it, or the entries of a zip its script
// read, handed over as a drive of files held in memory. The running program ends at its next
// frame and the page starts the pack browser on the new drive.
#pragma once

#include <memory>
#include <string>

#include "platform/dos/drive.h"

namespace tarn::host {

// Whether a pack came that the page has not opened yet.
bool WebPackWaiting();

// The pack that came, and its title; null when none is waiting.
std::shared_ptr<const platform::Drive> TakeWebPack(std::string* title);

}  // namespace tarn::host
