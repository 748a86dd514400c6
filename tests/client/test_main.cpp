#include <QApplication>
#include <gtest/gtest.h>

// Tests run with a real application object so timers, sockets and widgets work.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
