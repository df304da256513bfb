#pragma once

#include "canvas.h"

namespace SkinPictures {

// Height of the main window's title strip and its face colour on row y (0..70).
constexpr int MainTitleHeight = 71;
QRgb mainTitleFace(int y);

// Window and dialog frames, box bars, grid header, separators and ornaments.
void addFramePictures(PictureList &pictures);
// Title bar buttons, the button frame and the dialog buttons.
void addButtonPictures(PictureList &pictures);
// Logo, dialog artwork and the database file icon.
void addArtPictures(PictureList &pictures);

} // namespace SkinPictures
