#pragma once

#include <QByteArray>
#include <QString>
#include <cmark-gfm.h>
#include <memory>
#include <vector>

// The cmark-gfm side of Markdown rendering: parsing with the GitHub extensions and reading nodes.
namespace CmarkTree {

struct NodeDeleter
{
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using NodePtr = std::unique_ptr<cmark_node, NodeDeleter>;

// With autolink, strikethrough, tagfilter, tasklist and table; raw HTML is parsed but never shown.
NodePtr parse(const QByteArray& utf8);

// For extension nodes, which have no fixed type number.
bool typeIs(cmark_node* node, const char* name);
QString literal(cmark_node* node);

// A top-level block and a key that is equal only for a block of the same type from the same source.
struct TopLevelBlock
{
    cmark_node* node;
    QByteArray key;
};
std::vector<TopLevelBlock> topLevelBlocks(cmark_node* root, const QByteArray& utf8);

} // namespace CmarkTree
