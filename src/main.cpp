#include "app/NetworkStreamHandler.h"
#include "app/ZarnV2.h"
#include "platform/URL.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // only closing a main window ends the program
    zarnv2::URL::setStreamHandler(std::make_shared<zarnv2::NetworkStreamHandler>());
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
    if (zarnv2::ZarnV2::main(args) == 0) return 0;
    return app.exec();
}
