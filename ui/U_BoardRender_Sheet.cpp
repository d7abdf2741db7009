// Cutting a piece sheet into twelve square sources. A sheet holds two rows
// of six pieces, White's on top, king to pawn from the left, separated by
// dark grid lines, by transparent gaps or by nothing at all.
#include <climits>

#include "U_BoardArtCache.h"
#include "U_BoardRender_Pixels.h"

namespace {

constexpr int OpaqueAlpha = 200;
constexpr int MaxLineThickness = 4;
constexpr double DarkLuminance = 100;
constexpr int GridInset = 4;  // keeps the line's antialiased edge out of the cells

struct TBox {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

bool IsOpaque(const TPieceSheet& sheet, int x, int y) {
  return sheet.Alpha[static_cast<size_t>(y) * sheet.Width + x] >= OpaqueAlpha;
}

// Maximal runs of indices whose count exceeds Threshold, at most MaxLength long.
TSpanArray FindRuns(const std::vector<int>& counts, int threshold, int maxLength) {
  TSpanArray runs;
  const int n = static_cast<int>(counts.size());
  for (int i = 0; i < n;) {
    if (counts[i] <= threshold) {
      ++i;
      continue;
    }
    const int first = i;
    while (i < n && counts[i] > threshold) ++i;
    if (i - first <= maxLength) runs.push_back({first, i - 1});
  }
  return runs;
}

TSpanArray FindLineRuns(const std::vector<int>& counts, int threshold) {
  return FindRuns(counts, threshold, MaxLineThickness);
}

// Mean luminance of the opaque pixels of the rectangle; 255 when it has none.
double MeanLuminance(const TPieceSheet& sheet, int x1, int x2, int y1, int y2) {
  double sum = 0;
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      if (!IsOpaque(sheet, x, y)) continue;
      const TRGB& p = sheet.Color[static_cast<size_t>(y) * sheet.Width + x];
      sum += 0.299 * p.R + 0.587 * p.G + 0.114 * p.B;
      ++count;
    }
  return count == 0 ? 255.0 : sum / count;
}

std::vector<int> RowCounts(const TPieceSheet& sheet) {
  std::vector<int> counts(sheet.Height, 0);
  for (int y = 0; y < sheet.Height; ++y)
    for (int x = 0; x < sheet.Width; ++x) counts[y] += IsOpaque(sheet, x, y);
  return counts;
}

// Opaque pixels of each column within the given row spans.
std::vector<int> ColCounts(const TPieceSheet& sheet, const TSpanArray& rows) {
  std::vector<int> counts(sheet.Width, 0);
  for (const TSpan& span : rows)
    for (int y = span.First; y <= span.Last; ++y)
      for (int x = 0; x < sheet.Width; ++x) counts[x] += IsOpaque(sheet, x, y);
  return counts;
}

// The stretches between consecutive lines.
TSpanArray Between(const TSpanArray& lines) {
  TSpanArray spans;
  for (size_t i = 0; i + 1 < lines.size(); ++i) spans.push_back({lines[i].Last + 1, lines[i + 1].First - 1});
  return spans;
}

// Three dark horizontal and seven dark vertical lines of at most four pixels.
// Sets Rows and Cols (narrowed) and answers the rows before narrowing.
bool SplitSheetByGrid(TPieceSheet& sheet, TSpanArray& gridRows) {
  TSpanArray lines = FindLineRuns(RowCounts(sheet), 4 * sheet.Width / 5);
  std::erase_if(lines, [&](const TSpan& line) {
    return MeanLuminance(sheet, 0, sheet.Width - 1, line.First, line.Last) >= DarkLuminance;
  });
  if (lines.size() != 3) return false;
  const TSpanArray rows = Between(lines);
  const int bandTotal = rows[0].Last - rows[0].First + 1 + rows[1].Last - rows[1].First + 1;
  TSpanArray vlines = FindLineRuns(ColCounts(sheet, rows), 4 * bandTotal / 5);
  std::erase_if(vlines, [&](const TSpan& line) {
    return MeanLuminance(sheet, line.First, line.Last, rows[0].First, rows[0].Last) >= DarkLuminance ||
           MeanLuminance(sheet, line.First, line.Last, rows[1].First, rows[1].Last) >= DarkLuminance;
  });
  if (vlines.size() != 7) return false;
  gridRows = rows;
  sheet.Rows = rows;
  sheet.Cols = Between(vlines);
  for (TSpanArray* spans : {&sheet.Rows, &sheet.Cols})
    for (TSpan& span : *spans) span = {span.First + GridInset, span.Last - GridInset};
  return true;
}

// Content blocks separated by fully transparent rows and columns; each gap
// is shared out between its neighbours.
void CloseGaps(TSpanArray& runs, int last) {
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    const int mid = (runs[i].Last + runs[i + 1].First) / 2;
    runs[i].Last = mid;
    runs[i + 1].First = mid + 1;
  }
  runs.front().First = 0;
  runs.back().Last = last;
}

bool SplitSheetByGaps(TPieceSheet& sheet) {
  TSpanArray rows = FindRuns(RowCounts(sheet), 0, INT_MAX);
  TSpanArray cols = FindRuns(ColCounts(sheet, {{0, sheet.Height - 1}}), 0, INT_MAX);
  if (rows.size() != 2 || cols.size() != 6) return false;
  CloseGaps(rows, sheet.Height - 1);
  CloseGaps(cols, sheet.Width - 1);
  sheet.Rows = std::move(rows);
  sheet.Cols = std::move(cols);
  return true;
}

void SplitSheetEvenly(TPieceSheet& sheet) {
  sheet.Rows.clear();
  sheet.Cols.clear();
  for (int i = 0; i < 2; ++i) sheet.Rows.push_back({sheet.Height * i / 2, sheet.Height * (i + 1) / 2 - 1});
  for (int k = 0; k < 6; ++k) sheet.Cols.push_back({sheet.Width * k / 6, sheet.Width * (k + 1) / 6 - 1});
}

// The smallest box holding the opaque pixels of a cell; the cell when none.
TBox PieceBounds(const TPieceSheet& sheet, const TSpan& rows, const TSpan& cols) {
  TBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = rows.First; y <= rows.Last; ++y)
    for (int x = cols.First; x <= cols.Last; ++x)
      if (IsOpaque(sheet, x, y))
        box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
  if (box.Right < box.Left) return {cols.First, rows.First, cols.Last, rows.Last};
  return box;
}

int CeilDiv(int value, double divisor) { return static_cast<int>(std::ceil(value / divisor)); }

// Copies the whole cell so that the piece's box lands centred across and
// standing on row S - M - 1.
void CopyCellToSource(const TPieceSheet& sheet, const TSpan& rows, const TSpan& cols, const TBox& box, int margin,
                      TPieceSource& source) {
  const int s = source.Size;
  const int dx = (s - box.Width()) / 2;
  const int dy = std::max(0, s - margin - box.Height());
  for (int y = rows.First; y <= rows.Last; ++y) {
    const int ty = y - box.Top + dy;
    if (ty < 0 || ty >= s) continue;
    for (int x = cols.First; x <= cols.Last; ++x) {
      const int tx = x - box.Left + dx;
      if (tx < 0 || tx >= s) continue;
      const size_t from = static_cast<size_t>(y) * sheet.Width + x;
      const size_t to = static_cast<size_t>(ty) * s + tx;
      source.Color[to] = sheet.Color[from];
      source.Alpha[to] = sheet.Alpha[from];
    }
  }
}

}  // namespace

TPieceSheetCut CutPieceSheet(const QImage& Sheet) {
  TPieceSheetCut cut;
  if (Sheet.width() < 12 || Sheet.height() < 4) return cut;
  TPieceSheet sheet;
  sheet.Width = Sheet.width();
  sheet.Height = Sheet.height();
  ReadBitmapPixels(Sheet, sheet.Color, sheet.Alpha);

  TSpanArray gridRows;
  if (SplitSheetByGrid(sheet, gridRows))
    cut.Layout = TSheetLayout::Gridded;
  else if (SplitSheetByGaps(sheet))
    cut.Layout = TSheetLayout::Gapped;
  else
    SplitSheetEvenly(sheet);

  std::array<TBox, 12> boxes;
  int maxW = 1;
  int maxH = 1;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c) {
      const TBox box = PieceBounds(sheet, sheet.Rows[r], sheet.Cols[c]);
      boxes[r * 6 + c] = box;
      maxW = std::max(maxW, box.Width());
      maxH = std::max(maxH, box.Height());
    }

  int& s = cut.SquareSize;
  int& m = cut.BottomMargin;
  switch (cut.Layout) {
    case TSheetLayout::Gapped:
      s = std::max(maxW, CeilDiv(maxH, 0.91 * (1 - 20 / 256.0)));
      m = static_cast<int>(RoundEven(s * 20 / 256.0));
      break;
    case TSheetLayout::Even:
      s = std::max(maxW, CeilDiv(maxH, 0.98 * (1 - 3 / 256.0)));
      m = static_cast<int>(RoundEven(s * 3 / 256.0));
      break;
    case TSheetLayout::Gridded: {
      // The grid's own rows set the size; the room each piece leaves above
      // the lower line sets the margin.
      int maxRowH = 0;
      int gaps = 0;
      for (int r = 0; r < 2; ++r) {
        maxRowH = std::max(maxRowH, gridRows[r].Last - gridRows[r].First + 1);
        for (int c = 0; c < 6; ++c) gaps += gridRows[r].Last - boxes[r * 6 + c].Bottom;
      }
      s = std::max(maxW, CeilDiv(maxRowH, 0.98 * (1 - 3 / 256.0)));
      m = static_cast<int>(RoundEven(3 * s / 256.0) + RoundEven(gaps / 12.0));
      break;
    }
  }

  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 6; ++k) {
      const int c = 5 - k;
      TPieceSource& source = cut.Sources[r * 6 + k];
      source.Size = s;
      source.Color.assign(static_cast<size_t>(s) * s, TRGB{});
      source.Alpha.assign(static_cast<size_t>(s) * s, 0);
      CopyCellToSource(sheet, sheet.Rows[r], sheet.Cols[c], boxes[r * 6 + c], m, source);
    }
  return cut;
}

void TBoardRenderer::LoadPieceArt(const std::string& ResourceName) { FSources = PieceArtOf(ResourceName, *FImages); }

void TBoardRenderer::SetPieceArt(const std::string& ResourceName) {
  if (ResourceName == FPieceResource) return;
  LoadPieceArt(ResourceName);
  FPieceResource = ResourceName;
  FPieceArtPending = false;
  FSpritesDirty = true;
}
