#include "prompt/views/CmarkTree.h"

#include <QList>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cstring>

namespace CmarkTree {

namespace {

struct ParserDeleter
{
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

} // namespace

NodePtr parse(const QByteArray& utf8)
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    Q_UNUSED(registered);
    // Without CMARK_OPT_UNSAFE; raw HTML is dropped by the writer anyway.
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8));
    for (const char* name : {"autolink", "strikethrough", "tagfilter", "tasklist", "table"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    return NodePtr(cmark_parser_finish(parser.get()));
}

bool typeIs(cmark_node* node, const char* name)
{
    const char* type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, name) == 0;
}

QString literal(cmark_node* node)
{
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

std::vector<TopLevelBlock> topLevelBlocks(cmark_node* root, const QByteArray& utf8)
{
    // Line starts (1-based lines) to cut each top-level block's source out of the text.
    QList<qsizetype> lineStarts{0};
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8.at(i) == '\n')
            lineStarts.append(i + 1);
    }
    auto sourceOf = [&](cmark_node* node) -> QByteArray {
        const int first = cmark_node_get_start_line(node);
        const int last = cmark_node_get_end_line(node);
        QByteArray key = QByteArray::number(cmark_node_get_type(node)) + ':';
        if (first < 1 || last < first || first > lineStarts.size())
            return key + QByteArray::number(reinterpret_cast<quintptr>(node)); // never equal: always rebuilt
        const qsizetype begin = lineStarts.at(first - 1);
        const qsizetype end = last < lineStarts.size() ? lineStarts.at(last) : utf8.size();
        return key + utf8.mid(begin, end - begin);
    };

    std::vector<TopLevelBlock> blocks;
    for (cmark_node* node = cmark_node_first_child(root); node; node = cmark_node_next(node))
        blocks.push_back({node, sourceOf(node)});
    return blocks;
}

} // namespace CmarkTree
