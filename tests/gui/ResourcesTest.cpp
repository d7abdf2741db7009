/*
 * Loads each board, background and piece image from the Qt resources by name and checks that it
 * decodes, has the expected size where one is given, and has an alpha channel exactly when it is a
 * piece sheet.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace {

TEST(ResourcesTest, EveryNamedImageLoadsAtItsSize) {
  const struct {
    const char* Name;
    int Width, Height;  // 0: any size
  } images[] = {
      {"NEWCHESSBOARD", 2500, 2500},   {"BLUECHESSBOARD", 1254, 1254}, {"MARBLECHESSBOARD", 1254, 1254},
      {"BALLPOINTPENBOARD", 1254, 1254}, {"WOODBACKGROUND", 0, 0},     {"BLUEBACKGROUND", 0, 0},
      {"MARBLEBACKGROUND", 0, 0},      {"MINIWOOD", 256, 256},         {"MINIWOODINV", 256, 256},
      {"MINIBLUE", 256, 256},          {"MINIBLUEINV", 256, 256},      {"MINIMARBLE", 256, 256},
      {"MINIMARBLEINV", 256, 256},     {"CHESSPIECES", 0, 0},          {"CHESSPIECES2", 0, 0},
      {"CHESSPIECES3", 0, 0},          {"CHESSPIECES4", 0, 0},         {"CHESSPIECES5", 0, 0},
      {"CHESSPIECES6", 0, 0},          {"BALLPOINTPENPIECES", 0, 0},   {"CHESSPIECES7", 0, 0},
  };
  for (const auto& image : images) {
    const QImage loaded(QStringLiteral(":/") + image.Name);
    ASSERT_FALSE(loaded.isNull()) << image.Name;
    if (image.Width > 0) {
      EXPECT_EQ(loaded.width(), image.Width) << image.Name;
      EXPECT_EQ(loaded.height(), image.Height) << image.Name;
    }
    // Both tests are needed: "BALLPOINTPENPIECES" is found by its end and "CHESSPIECES2" by its
    // start. Comparing for equality also fails a board or background that has gained an alpha
    // channel.
    const bool sheet = QString(image.Name).endsWith("PIECES") || QString(image.Name).startsWith("CHESSPIECES");
    EXPECT_EQ(loaded.hasAlphaChannel(), sheet) << image.Name;
  }
}

}  // namespace
