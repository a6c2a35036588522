#include "app/NetworkStreamHandler.h"
#include "app/ZarnV2.h"
#include "platform/URL.h"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The toolkit gets the program's name only: every argument the user gives is
    // the program's own (the window count first), never an option of the toolkit.
    static char fallbackName[] = "zarnv2";
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    QApplication app(toolkitArgc, toolkitArgv);
    QApplication::setQuitOnLastWindowClosed(false);  // only closing a main window ends the program
    zarnv2::URL::setStreamHandler(std::make_shared<zarnv2::NetworkStreamHandler>());
    const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argv + argc);
    if (zarnv2::ZarnV2::main(args) == 0) return 0;
    return app.exec();
}
