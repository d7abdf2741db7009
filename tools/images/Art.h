// The generated board art, window backgrounds and piece sheets.
#pragma once

#include <QImage>
#include <QString>

// Boards: 8 x 8 squares filling the whole square image, light square at the
// top left.
QImage MakeWoodBoard(int size);
QImage MakeBlueBoard(int size);
QImage MakeMarbleBoard(int size);
QImage MakeBallpointPenBoard(int size);

// Window backgrounds: dark textures that tile without seams.
QImage MakeWoodBackground(int size);
QImage MakeBlueBackground(int size);
QImage MakeMarbleBackground(int size);

// The start-up picture, 450 x 600 times scale, with transparent rounded
// corners.
QImage MakeSplash(int scale);

// How a piece sheet separates its twelve cells.
enum class SheetLayout { DarkGrid, TransparentGaps };

// How the pieces of a sheet are drawn from the set they come from.
enum class PieceLook { AsDrawn, Marble, BallpointPen };

struct PieceSheetRecipe {
  const char* Resource;   // resource name of the sheet
  const char* SourceSet;  // file of one row of twelve pieces, White pawn to king, then Black
  PieceLook Look;
  SheetLayout Layout;
  int Width, Height;  // sheet size in pixels
};

// A sheet of two rows of six cells, White on top, king to pawn from left to
// right, each piece centred in its cell and standing on the row's baseline.
QImage MakePieceSheet(const PieceSheetRecipe& recipe, const QString& setsFolder);
