#include "prompt/views/TextOutputFormat.h"

QString StyledText::toPlainText() const
{
    QString text;
    for (const StyledRun& run : runs)
        text += run.text;
    return text;
}

TextOutputFormat::Theme TextOutputFormat::Theme::light()
{
    return Theme{QColor(0x1f, 0x23, 0x28),
                 {
                     {QStringLiteral("keyword"), QColor(0xcf, 0x22, 0x2e)},
                     {QStringLiteral("type"), QColor(0x82, 0x50, 0xdf)},
                     {QStringLiteral("usertype"), QColor(0x82, 0x50, 0xdf)},
                     {QStringLiteral("classname"), QColor(0x95, 0x38, 0x00)},
                     {QStringLiteral("string"), QColor(0x0a, 0x30, 0x69)},
                     {QStringLiteral("regexp"), QColor(0x0a, 0x30, 0x69)},
                     {QStringLiteral("specialchar"), QColor(0x11, 0x63, 0x29)},
                     {QStringLiteral("comment"), QColor(0x6e, 0x77, 0x81)},
                     {QStringLiteral("todo"), QColor(0x6e, 0x77, 0x81)},
                     {QStringLiteral("number"), QColor(0x05, 0x50, 0xae)},
                     {QStringLiteral("preproc"), QColor(0xcf, 0x22, 0x2e)},
                     {QStringLiteral("function"), QColor(0x82, 0x50, 0xdf)},
                     {QStringLiteral("label"), QColor(0x95, 0x38, 0x00)},
                 }};
}

TextOutputFormat::Theme TextOutputFormat::Theme::dark()
{
    return Theme{QColor(0xe6, 0xed, 0xf3),
                 {
                     {QStringLiteral("keyword"), QColor(0xff, 0x7b, 0x72)},
                     {QStringLiteral("type"), QColor(0xd2, 0xa8, 0xff)},
                     {QStringLiteral("usertype"), QColor(0xd2, 0xa8, 0xff)},
                     {QStringLiteral("classname"), QColor(0xff, 0xa6, 0x57)},
                     {QStringLiteral("string"), QColor(0xa5, 0xd6, 0xff)},
                     {QStringLiteral("regexp"), QColor(0xa5, 0xd6, 0xff)},
                     {QStringLiteral("specialchar"), QColor(0x7e, 0xe7, 0x87)},
                     {QStringLiteral("comment"), QColor(0x8b, 0x94, 0x9e)},
                     {QStringLiteral("todo"), QColor(0x8b, 0x94, 0x9e)},
                     {QStringLiteral("number"), QColor(0x79, 0xc0, 0xff)},
                     {QStringLiteral("preproc"), QColor(0xff, 0x7b, 0x72)},
                     {QStringLiteral("function"), QColor(0xd2, 0xa8, 0xff)},
                     {QStringLiteral("label"), QColor(0xff, 0xa6, 0x57)},
                 }};
}

TextOutputFormat::Builder::Builder(Theme theme)
    : m_theme(std::move(theme))
{ }

void TextOutputFormat::Builder::addToken(const QString& text, const QString& type)
{
    m_accumulatedText.append({text, m_theme.tokenColors.value(type, m_theme.plainTextColor)});
}

void TextOutputFormat::Builder::addPlainText(const QString& text)
{
    m_accumulatedText.append({text, m_theme.plainTextColor});
}

void TextOutputFormat::Builder::addWhitespace(const QString& text)
{
    m_accumulatedText.append({text, std::nullopt});
}

StyledText TextOutputFormat::Builder::build() const
{
    StyledText result;
    for (const StyledRun& run : m_accumulatedText) {
        if (!run.text.isEmpty())
            result.runs.append(run);
    }
    return result;
}

TextOutputFormat::TextOutputFormat(Theme theme)
    : m_theme(std::move(theme))
{ }

TextOutputFormat::Builder TextOutputFormat::makeBuilder() const
{
    return Builder(m_theme);
}
