#include "COrvantaApp.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    vendrel::COrvantaApp app;
    app.InitInstance();
    return app.ExitCode();
}
