// A Qt application for the AT-SPI tests: a line edit with a placeholder above a multi-line editor.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("TavQtFields"));
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit;
    line->setPlaceholderText(QStringLiteral("Type here"));
    layout->addWidget(line);
    layout->addWidget(new QPlainTextEdit);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    line->setFocus();
    return app.exec();
}
