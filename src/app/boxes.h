// The help box and the music box, opened from the side buttons over a menu or the chooser. Each
// keeps what it covers in the SaveBuffer (app/program.h), holds the pointer still while open and
// puts the screen back when it closes.
#pragma once

#include "app/screen.h"

namespace tarn::program {

// Nine lines of key help until any key.
void HelpPopup();
// The two tunes and silence as a three-entry menu; switches the music as chosen. Leaves item,
// firstRow and lastRow as they were and escape = 0.
void MusicPopup();
// The MenuScreen and the three music-box labels on rows 14 to 16 from column 20.
void DrawMusicMenu();

}  // namespace tarn::program
