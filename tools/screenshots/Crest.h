// The program's crest, drawn from shapes: a shield with a chequered chief
// and a rook, in a gold border.
#pragma once

#include <QColor>
#include <QImage>

// The crest centred in a Width x Height picture over Ground (transparent
// when Ground's alpha is 0).
QImage DrawCrest(int width, int height, QColor ground);
