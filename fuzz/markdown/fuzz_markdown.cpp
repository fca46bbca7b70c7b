// Any answer text renders without crashing or hanging: parsed by cmark-gfm, written into the document
// (code highlighted), first whole, then grown in pieces as a stream would, and laid out.
#include "prompt/views/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

// fontconfig keeps its font set until the process ends; the application above is never torn down.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer leaves through exit(), after Qt's own globals are gone.
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    document.setTextWidth(640);
    MarkdownRenderer renderer(&document, 15, size % 2 ? ColorScheme::dark : ColorScheme::light);
    renderer.setImageProvider([](const QUrl&) { return std::optional<QImage>(QImage(4, 4, QImage::Format_RGB32)); });

    // As a stream: three growing prefixes, then the whole.
    for (qsizetype end : {text.size() / 3, text.size() / 2, text.size() - 1, text.size()}) {
        if (end > 0)
            renderer.render(text.left(end));
    }
    (void)document.documentLayout()->documentSize();

    // A fresh render of the same text must give the same document.
    QTextDocument fresh;
    MarkdownRenderer freshRenderer(&fresh, 15, size % 2 ? ColorScheme::dark : ColorScheme::light);
    freshRenderer.setImageProvider(
        [](const QUrl&) { return std::optional<QImage>(QImage(4, 4, QImage::Format_RGB32)); });
    freshRenderer.render(text);
    if (!text.isEmpty() && fresh.toPlainText() != document.toPlainText())
        __builtin_trap();
    return 0;
}
