#include <QApplication>

#include "shell/jt605fw_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  CJt605fwApp app;
  return app.Run();
}
