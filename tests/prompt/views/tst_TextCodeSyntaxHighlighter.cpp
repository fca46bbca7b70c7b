#include "prompt/views/TextCodeSyntaxHighlighter.h"
#include "prompt/views/TextOutputFormat.h"

#include <QtTest>

namespace {

TextOutputFormat::Theme testTheme()
{
    return {Qt::black, {{QStringLiteral("keyword"), Qt::red}, {QStringLiteral("string"), Qt::blue}}};
}

} // namespace

class TestTextCodeSyntaxHighlighter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builderRuns_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("expected"); // invalid = no colour of its own

        QTest::newRow("token with a colour") << "token"
                                             << "keyword" << QColor(Qt::red);
        QTest::newRow("token without a colour") << "token"
                                                << "symbol" << QColor(Qt::black);
        QTest::newRow("plain text") << "plain" << QString() << QColor(Qt::black);
        QTest::newRow("whitespace") << "whitespace" << QString() << QColor();
    }

    void builderRuns()
    {
        QFETCH(QString, operation);
        QFETCH(QString, type);
        QFETCH(QColor, expected);
        TextOutputFormat::Builder builder = TextOutputFormat(testTheme()).makeBuilder();
        QVERIFY(builder.accumulatedText().isEmpty());
        if (operation == QLatin1String("token"))
            builder.addToken(QStringLiteral("x"), type);
        else if (operation == QLatin1String("plain"))
            builder.addPlainText(QStringLiteral("x"));
        else
            builder.addWhitespace(QStringLiteral("x"));
        const StyledText built = builder.build();
        QCOMPARE(built.runs.size(), 1);
        QCOMPARE(built.runs.first().color.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*built.runs.first().color, expected);
    }

    void buildConcatenatesInOrder()
    {
        TextOutputFormat::Builder builder = TextOutputFormat(testTheme()).makeBuilder();
        QCOMPARE(builder.build().toPlainText(), QString());
        builder.addToken(QStringLiteral("return"), QStringLiteral("keyword"));
        builder.addWhitespace(QStringLiteral(" "));
        builder.addPlainText(QStringLiteral("x;"));
        QCOMPARE(builder.build().toPlainText(), QStringLiteral("return x;"));
    }

    void untaggedCodeStaysPlain()
    {
        const TextCodeSyntaxHighlighter highlighter{TextOutputFormat(testTheme())};
        const QString code = QStringLiteral("int main() { return 0; }\n  // done");
        const StyledText styled = highlighter.highlightCode(code, std::nullopt);
        QCOMPARE(styled.runs.size(), 1);
        QCOMPARE(styled.runs.first().text, code);
        QVERIFY(!styled.runs.first().color);
        QVERIFY(highlighter.highlightCode(QString(), std::nullopt).runs.isEmpty());
    }

    void anyTagUsesTheOneGrammar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("cpp") << "cpp";
        QTest::newRow("python") << "python";
        QTest::newRow("made up") << "no-such-language";
        QTest::newRow("empty tag text") << "";
    }

    void anyTagUsesTheOneGrammar()
    {
        QFETCH(QString, language);
        QVERIFY(QFile::exists(TextCodeSyntaxHighlighter::grammarFile()));
        const TextCodeSyntaxHighlighter highlighter{TextOutputFormat(testTheme())};
        const QString code = QStringLiteral("if (x) {\n\treturn \"s\"; /* multi\nline */ }\n");
        const StyledText styled = highlighter.highlightCode(code, language);
        // Lossless, and identical whatever the tag says.
        QCOMPARE(styled.toPlainText(), code);
        QCOMPARE(styled, highlighter.highlightCode(code, QStringLiteral("cpp")));

        auto colorOf = [&](const QString& text) -> std::optional<QColor> {
            for (const StyledRun& run : styled.runs) {
                if (run.text == text)
                    return run.color;
            }
            return std::nullopt;
        };
        QCOMPARE(colorOf(QStringLiteral("return")), std::optional<QColor>(QColor(Qt::red)));
        QCOMPARE(colorOf(QStringLiteral("\"s\"")), std::optional<QColor>(QColor(Qt::blue)));
        // A comment has no colour in this theme: the plain-text colour, also across the line break.
        bool sawComment = false;
        for (const StyledRun& run : styled.runs) {
            if (run.text.contains(QLatin1String("multi")) || run.text.contains(QLatin1String("line */"))) {
                sawComment = true;
                QCOMPARE(run.color, std::optional<QColor>(QColor(Qt::black)));
            }
            if (!run.text.trimmed().isEmpty() || run.text.isEmpty())
                continue;
            QVERIFY2(!run.color, "whitespace takes the surrounding colour");
        }
        QVERIFY(sawComment);
    }

    void aLineTooHardForTheGrammarStaysPlainAndLeavesNoTrace()
    {
        const TextCodeSyntaxHighlighter highlighter{TextOutputFormat(testTheme())};
        // An unterminated comment this long makes the regex engine give up.
        const QString hard = QStringLiteral("/*") + QString(20000, QLatin1Char('a'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Code highlighting failed: .*")));
        const StyledText plain = highlighter.highlightCode(hard, QStringLiteral("c"));
        QCOMPARE(plain.toPlainText(), hard);
        QVERIFY(!plain.runs.first().color);

        const QString next = QStringLiteral("      x = 1; // next block");
        QCOMPARE(highlighter.highlightCode(next, QStringLiteral("c")).toPlainText(), next);
    }

    void emptyTaggedBlock()
    {
        const TextCodeSyntaxHighlighter highlighter{TextOutputFormat(testTheme())};
        QVERIFY(highlighter.highlightCode(QString(), QStringLiteral("swift")).runs.isEmpty());
    }

    void themesDifferBetweenLightAndDark()
    {
        QVERIFY(TextOutputFormat::Theme::light().plainTextColor != TextOutputFormat::Theme::dark().plainTextColor);
        QVERIFY(TextOutputFormat::Theme::light().tokenColors.value(QStringLiteral("keyword"))
                != TextOutputFormat::Theme::dark().tokenColors.value(QStringLiteral("keyword")));
    }
};

QTEST_GUILESS_MAIN(TestTextCodeSyntaxHighlighter)
#include "tst_TextCodeSyntaxHighlighter.moc"
