#include "prompt/views/MarkdownImageLoader.h"
#include "prompt/views/MarkdownRenderer.h"
#include "prompt/views/MarkdownView.h"
#include "prompt/views/TextOutputFormat.h"
#include "support/FixtureHttpServer.h"
#include "ui/TextStyles.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

namespace {

// Every fragment of the document, in order, with its text and format.
QList<QTextFragment> fragments(const QTextDocument* document)
{
    QList<QTextFragment> result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            result.append(it.fragment());
    }
    return result;
}

std::optional<QTextFragment> fragmentContaining(const QTextDocument* document, const QString& text)
{
    for (const QTextFragment& fragment : fragments(document)) {
        if (fragment.text().contains(text))
            return fragment;
    }
    return std::nullopt;
}

int pixelSizeOf(const QTextDocument* document, const QTextCharFormat& format)
{
    const QVariant size = format.property(QTextFormat::FontPixelSize);
    return size.isValid() ? size.toInt() : document->defaultFont().pixelSize();
}

void setDarkPalette(bool dark)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(239, 239, 239));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Base, dark ? QColor(20, 20, 20) : Qt::white);
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    QApplication::setPalette(palette);
}

const char* const kStreamSample = "# Title\n\nSome *text* with `code` and **bold**.\n\n"
                                  "```python\ndef f(x):\n    return x + 1  # add\n```\n\n"
                                  "- one\n- two\n  1. nested\n- [x] done\n\n"
                                  "| a | b |\n|---|:-:|\n| 1 | 2 |\n\n"
                                  "> quoted ~~gone~~ line\n\n---\n\nLast paragraph that keeps growing and growing.\n";

} // namespace

class TestMarkdownView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setDarkPalette(false); }

    void plainTextIsParagraphsAtTitle3Size()
    {
        MarkdownView view;
        view.setText(QStringLiteral("First paragraph.\n\nSecond paragraph."));
        QCOMPARE(view.document()->toPlainText(), QStringLiteral("First paragraph.\nSecond paragraph."));
        const auto fragment = fragmentContaining(view.document(), QStringLiteral("Second"));
        QVERIFY(fragment);
        QCOMPARE(pixelSizeOf(view.document(), fragment->charFormat()), TextStyles::pixelSize(TextStyle::title3));
        QCOMPARE(TextStyles::pixelSize(TextStyle::title3), 15);
        QVERIFY(MarkdownRenderer::codeBlockFrames(view.document()).isEmpty());
    }

    void inlineCodeIsMonospacedAtSurroundingSize()
    {
        MarkdownView view;
        view.setText(QStringLiteral("Call `run()` now.\n\n## Head `h()`"));
        const auto code = fragmentContaining(view.document(), QStringLiteral("run()"));
        QVERIFY(code);
        QVERIFY(code->charFormat().fontFixedPitch());
        QVERIFY(!code->charFormat().hasProperty(QTextFormat::BackgroundBrush));
        QCOMPARE(pixelSizeOf(view.document(), code->charFormat()), 15);
        const auto headingCode = fragmentContaining(view.document(), QStringLiteral("h()"));
        QVERIFY(headingCode);
        QVERIFY(headingCode->charFormat().fontFixedPitch());
        QVERIFY(pixelSizeOf(view.document(), headingCode->charFormat()) > 15);
        QVERIFY(MarkdownRenderer::codeBlockFrames(view.document()).isEmpty());
    }

    void codeBlocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("no tag") << "```\nreturn 1;\n```" << false;
        QTest::newRow("indented") << "    return 1;" << false;
        QTest::newRow("tagged") << "```swift\nreturn 1;\n```" << true;
        QTest::newRow("unknown tag") << "```klingon extra words\nreturn 1;\n```" << true;
    }

    void codeBlocks()
    {
        QFETCH(QString, markdown);
        QFETCH(bool, coloured);
        MarkdownView view;
        view.setText(markdown);
        const QList<QTextFrame*> frames = MarkdownRenderer::codeBlockFrames(view.document());
        QCOMPARE(frames.size(), 1);
        const auto keyword = fragmentContaining(view.document(), QStringLiteral("return"));
        QVERIFY(keyword);
        QVERIFY(keyword->charFormat().fontFixedPitch());
        QCOMPARE(pixelSizeOf(view.document(), keyword->charFormat()), 15);
        QCOMPARE(keyword->charFormat().hasProperty(QTextFormat::ForegroundBrush), coloured);
        QVERIFY(frames.first()->firstPosition() <= keyword->position());
        QVERIFY(keyword->position() < frames.first()->lastPosition());
    }

    void emptyCodeBlockRenders()
    {
        MarkdownView view;
        view.setText(QStringLiteral("```js\n```\n\nafter"));
        QCOMPARE(MarkdownRenderer::codeBlockFrames(view.document()).size(), 1);
        QVERIFY(view.document()->toPlainText().endsWith(QLatin1String("after")));
    }

    void paletteFollowsColorScheme()
    {
        MarkdownView view;
        view.setText(QStringLiteral("```c\nreturn 0;\n```"));
        const QColor light =
            fragmentContaining(view.document(), QStringLiteral("return"))->charFormat().foreground().color();
        QCOMPARE(view.colorScheme(), ColorScheme::light);

        setDarkPalette(true);
        QCoreApplication::processEvents();
        QCOMPARE(view.colorScheme(), ColorScheme::dark);
        const QColor dark =
            fragmentContaining(view.document(), QStringLiteral("return"))->charFormat().foreground().color();
        QCOMPARE(light, TextOutputFormat::Theme::light().tokenColors.value(QStringLiteral("keyword")));
        QCOMPARE(dark, TextOutputFormat::Theme::dark().tokenColors.value(QStringLiteral("keyword")));
    }

    void gfmExtensions()
    {
        MarkdownView view;
        view.setText(QStringLiteral(
            "~~old~~ www.example.com\n\n- [ ] open\n- [x] shut\n\n| h1 | h2 |\n|----|----|\n| c1 | c2 |"));
        const QTextDocument* doc = view.document();
        QVERIFY(fragmentContaining(doc, QStringLiteral("old"))->charFormat().fontStrikeOut());
        const auto link = fragmentContaining(doc, QStringLiteral("www.example.com"));
        QVERIFY(link && link->charFormat().isAnchor());
        QCOMPARE(link->charFormat().anchorHref(), QStringLiteral("http://www.example.com"));
        const QString plain = doc->toPlainText();
        QVERIFY(plain.contains(QStringLiteral("\u2610 open")));
        QVERIFY(plain.contains(QStringLiteral("\u2611 shut")));

        QTextTable* table = nullptr;
        for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
            if (auto* candidate = qobject_cast<QTextTable*>(frame))
                table = candidate;
        }
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
        const QTextCursor header = table->cellAt(0, 1).firstCursorPosition();
        QCOMPARE(header.block().text(), QStringLiteral("h2"));
        QCOMPARE(table->cellAt(1, 0).firstCursorPosition().block().text(), QStringLiteral("c1"));
    }

    void rawHtmlAndLocalImagesStayOut_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("absent");
        QTest::addColumn<QString>("present");
        QTest::newRow("html block") << "<script>alert(1)</script>\n\nok"
                                    << "alert"
                                    << "ok";
        QTest::newRow("inline html") << "a <b onclick=x>bold</b> c"
                                     << "onclick"
                                     << "bold";
        QTest::newRow("file image") << "![secret](file:///etc/passwd)"
                                    << "root:"
                                    << "secret";
        QTest::newRow("relative image") << "![alt text](../../etc/hosts)"
                                        << "localhost"
                                        << "alt text";
    }

    void rawHtmlAndLocalImagesStayOut()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, absent);
        QFETCH(QString, present);
        MarkdownView view;
        view.setText(markdown);
        const QString plain = view.document()->toPlainText();
        QVERIFY2(!plain.contains(absent), qPrintable(plain));
        QVERIFY2(plain.contains(present), qPrintable(plain));
        QVERIFY(!view.document()->toHtml().contains(QLatin1String("<img")));
    }

    void streamingRebuildsOnlyChangedBlocks_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("1 character") << 1;
        QTest::newRow("3 characters") << 3;
        QTest::newRow("17 characters") << 17;
    }

    void streamingRebuildsOnlyChangedBlocks()
    {
        QFETCH(int, chunk);
        const QString sample = QString::fromUtf8(kStreamSample);
        MarkdownView streamed;
        int maxRebuiltNearEnd = 0;
        for (qsizetype end = 1; end <= sample.size(); end += chunk) {
            streamed.setText(sample.left(end));
            if (end > sample.size() - 20)
                maxRebuiltNearEnd = qMax(maxRebuiltNearEnd, streamed.renderer().rebuiltBlockCount());
        }
        streamed.setText(sample);
        // Growing the last paragraph touches only that paragraph.
        QCOMPARE(maxRebuiltNearEnd, 1);
        QVERIFY(streamed.renderer().blockCount() >= 8);

        MarkdownView whole;
        whole.setText(sample);
        QCOMPARE(streamed.document()->toHtml(), whole.document()->toHtml());
        QCOMPARE(MarkdownRenderer::codeBlockFrames(streamed.document()).size(), 1);
    }

    void editsInTheMiddleMatchAFreshRender()
    {
        const QString sample = QString::fromUtf8(kStreamSample);
        MarkdownView view;
        view.setText(sample);
        const QString edited = QString(sample).replace(QStringLiteral("def f"), QStringLiteral("def g"));
        view.setText(edited);
        MarkdownView fresh;
        fresh.setText(edited);
        QCOMPARE(view.document()->toHtml(), fresh.document()->toHtml());
        view.setText(QString());
        QCOMPARE(view.document()->toPlainText(), QString());
    }

    void webImagesLoadLater()
    {
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        FixtureHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FixtureHttpServer::Reply::body(200, "image/png", png));

        MarkdownView view;
        view.setText(QStringLiteral("Look: ![a red box](%1)").arg(server.url(QStringLiteral("/box.png")).toString()));
        // At first the alt text stands in; the picture replaces it once it has arrived.
        QVERIFY(view.document()->toPlainText().contains(QLatin1String("a red box")));
        QTRY_VERIFY(view.document()->toHtml().contains(QLatin1String("<img")));
        QVERIFY(!view.document()->toPlainText().contains(QLatin1String("a red box")));
        const QVariant resource =
            view.document()->resource(QTextDocument::ImageResource, server.url(QStringLiteral("/box.png")));
        QCOMPARE(resource.value<QImage>().size(), QSize(30, 20));
    }

    void oversizedImagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("too large") << QByteArray(MarkdownImageLoader::kMaximumBytes + 1024, 'x');
        QTest::newRow("not an image") << QByteArray("<html>hello</html>");
    }

    void oversizedImagesAreDropped()
    {
        QFETCH(QByteArray, body);
        FixtureHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(FixtureHttpServer::Reply::body(200, "image/png", body));
        MarkdownView view;
        QSignalSpy failed(view.imageLoader(), &MarkdownImageLoader::imageFailed);
        view.setText(QStringLiteral("![big](%1)").arg(server.url(QStringLiteral("/big.png")).toString()));
        QVERIFY(failed.wait(10000));
        QVERIFY(!view.document()->toHtml().contains(QLatin1String("<img")));
        QVERIFY(view.document()->toPlainText().contains(QLatin1String("big")));
    }

    void textIsSelectableAndCopies()
    {
        MarkdownView view;
        view.setText(QStringLiteral("Hello *there*\n\n```\ncode line\n```"));
        QVERIFY(view.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
        view.textView()->selectAll();
        view.textView()->copy();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.contains(QLatin1String("Hello there")) && copied.contains(QLatin1String("code line")),
                 qPrintable(copied));
    }

    void longAnswerScrollsAboveTheSpacer()
    {
        MarkdownView view;
        view.resize(600, 300);
        QString text;
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
        view.setText(text);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.textView()->verticalScrollBar()->maximum() > 0);
        QCOMPARE(view.height() - view.textView()->height(), MarkdownView::kSpacerHeight);
        const QTextFrameFormat root = view.document()->rootFrame()->frameFormat();
        QCOMPARE(root.leftMargin(), 15.0);
        QCOMPARE(root.rightMargin(), 15.0);
        QCOMPARE(root.topMargin(), 4.0);
        QCOMPARE(root.bottomMargin(), 4.0);
    }
};

QTEST_MAIN(TestMarkdownView)
#include "tst_MarkdownView.moc"
