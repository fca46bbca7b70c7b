#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// One run of highlighted code: its text and its colour, or none to take the surrounding text colour.
struct StyledRun
{
    QString text;
    std::optional<QColor> color;

    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// Highlighted code: runs in source order.
struct StyledText
{
    QList<StyledRun> runs;

    QString toPlainText() const;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// The output side of the syntax highlighter: a theme, and builders that turn tokens into coloured runs.
// Builders set colours only, never fonts: the code block's style decides the font.
class TextOutputFormat
{
public:
    struct Theme
    {
        QColor plainTextColor;
        QHash<QString, QColor> tokenColors; // by token type; a type may have none

        static Theme light();
        static Theme dark();
    };

    class Builder
    {
    public:
        explicit Builder(Theme theme);

        // A token in its type's colour, or in the plain-text colour when the type has none.
        void addToken(const QString& text, const QString& type);
        void addPlainText(const QString& text);
        // No colour of its own: it takes the surrounding colour.
        void addWhitespace(const QString& text);
        StyledText build() const;

        const Theme& theme() const { return m_theme; }
        const QList<StyledRun>& accumulatedText() const { return m_accumulatedText; }

    private:
        Theme m_theme;
        QList<StyledRun> m_accumulatedText;
    };

    explicit TextOutputFormat(Theme theme);

    const Theme& theme() const { return m_theme; }
    Builder makeBuilder() const;

private:
    Theme m_theme;
};
