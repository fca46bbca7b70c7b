#include "platform/Log.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stderr) << "tavolinai: no X11 display (DISPLAY is not set); start it inside an X11 session.\n";
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qSetMessagePattern(QStringLiteral("%{message}"));

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TavolinAI"));
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
