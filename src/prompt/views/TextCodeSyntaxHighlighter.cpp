#include "prompt/views/TextCodeSyntaxHighlighter.h"

#include "platform/Log.h"

#include <exception>
#include <memory>
#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/sourcehighlighter.h>

namespace {

const char* const kDataDir = "/usr/share/source-highlight";
const char* const kGrammar = "cpp.lang";

// The element names the grammar may emit; each gets its own formatter so the token type is known.
const char* const kTokenTypes[] = {
    "keyword",
    "type",
    "usertype",
    "classname",
    "string",
    "regexp",
    "specialchar",
    "comment",
    "todo",
    "number",
    "preproc",
    "function",
    "symbol",
    "cbracket",
    "label",
    "variable",
    "url",
    "property",
};

// Delivers every piece of one block to the builder of the moment, by exactly one of its three operations.
class BuilderSink
{
public:
    TextOutputFormat::Builder* builder = nullptr;

    void token(const std::string& text, const QString& type)
    {
        if (builder)
            builder->addToken(QString::fromStdString(text), type);
    }

    // Text outside any token: whitespace stays uncoloured, the rest is plain text.
    void normal(const std::string& text)
    {
        if (!builder)
            return;
        const QString value = QString::fromStdString(text);
        qsizetype start = 0;
        while (start < value.size()) {
            const bool space = value.at(start).isSpace();
            qsizetype end = start + 1;
            while (end < value.size() && value.at(end).isSpace() == space)
                ++end;
            const QString piece = value.mid(start, end - start);
            if (space)
                builder->addWhitespace(piece);
            else
                builder->addPlainText(piece);
            start = end;
        }
    }
};

class TokenFormatter : public srchilite::Formatter
{
public:
    TokenFormatter(BuilderSink& sink, QString type)
        : m_sink(sink)
        , m_type(std::move(type))
    { }

    void format(const std::string& s, const srchilite::FormatterParams*) override
    {
        if (!s.empty())
            m_sink.token(s, m_type);
    }

private:
    BuilderSink& m_sink;
    QString m_type;
};

class NormalFormatter : public srchilite::Formatter
{
public:
    explicit NormalFormatter(BuilderSink& sink)
        : m_sink(sink)
    { }

    void format(const std::string& s, const srchilite::FormatterParams*) override
    {
        if (!s.empty())
            m_sink.normal(s);
    }

private:
    BuilderSink& m_sink;
};

// The grammar costs tens of milliseconds to load: it is loaded once and kept for the process.
class Engine
{
public:
    static Engine* shared()
    {
        static std::unique_ptr<Engine> engine = [] {
            try {
                return std::make_unique<Engine>();
            } catch (const std::exception& e) {
                Log::warning(lcPrompt(),
                             QStringLiteral("Code highlighting unavailable: %1").arg(QString::fromUtf8(e.what())));
                return std::unique_ptr<Engine>();
            }
        }();
        return engine.get();
    }

    Engine()
        : m_langDefManager(&m_ruleFactory)
        , m_formatterManager(srchilite::FormatterPtr(new NormalFormatter(m_sink)))
        , m_mainState(m_langDefManager.getHighlightState(kDataDir, kGrammar))
    {
        for (const char* type : kTokenTypes) {
            m_formatterManager.addFormatter(
                type, srchilite::FormatterPtr(new TokenFormatter(m_sink, QString::fromLatin1(type))));
        }
        resetHighlighter();
    }

    // A fresh highlighter over the loaded grammar: cheap, unlike loading the grammar.
    void resetHighlighter()
    {
        m_highlighter = std::make_unique<srchilite::SourceHighlighter>(m_mainState);
        m_highlighter->setFormatterManager(&m_formatterManager);
        m_highlighter->setFormatterParams(&m_params);
        m_highlighter->setOptimize(true);
    }

    bool highlight(const QString& code, TextOutputFormat::Builder& builder)
    {
        m_sink.builder = &builder;
        m_highlighter->clearStateStack();
        m_highlighter->setCurrentState(m_highlighter->getMainState());
        bool ok = true;
        try {
            const QStringList lines = code.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    builder.addWhitespace(QStringLiteral("\n"));
                m_params.start = 0;
                m_highlighter->highlightParagraph(lines.at(i).toStdString());
            }
        } catch (const std::exception& e) {
            // A regex that gives up (too complex a line) must not lose the code: the caller shows it plain.
            Log::warning(lcPrompt(), QStringLiteral("Code highlighting failed: %1").arg(QString::fromUtf8(e.what())));
            ok = false;
            // The interrupted highlighter still holds the half-matched line: it must not reach the next block.
            m_sink.builder = nullptr;
            resetHighlighter();
        }
        m_sink.builder = nullptr;
        return ok;
    }

private:
    srchilite::RegexRuleFactory m_ruleFactory;
    srchilite::LangDefManager m_langDefManager;
    BuilderSink m_sink;
    srchilite::FormatterManager m_formatterManager;
    srchilite::FormatterParams m_params;
    srchilite::HighlightStatePtr m_mainState;
    std::unique_ptr<srchilite::SourceHighlighter> m_highlighter;
};

// The code as it is, in the surrounding text colour.
StyledText plain(const QString& code)
{
    StyledText text;
    if (!code.isEmpty())
        text.runs.append({code, std::nullopt});
    return text;
}

} // namespace

TextCodeSyntaxHighlighter::TextCodeSyntaxHighlighter(TextOutputFormat format)
    : m_format(std::move(format))
{ }

QString TextCodeSyntaxHighlighter::grammarFile()
{
    return QString::fromLatin1(kDataDir) + QLatin1Char('/') + QString::fromLatin1(kGrammar);
}

StyledText TextCodeSyntaxHighlighter::highlightCode(const QString& code, const std::optional<QString>& language) const
{
    if (!language)
        return plain(code);
    TextOutputFormat::Builder builder = m_format.makeBuilder();
    Engine* engine = Engine::shared();
    if (!engine || !engine->highlight(code, builder))
        return plain(code);
    return builder.build();
}
