#pragma once

#include "platform/memory/MemoryAccessibility.h"
#include "platform/memory/MemoryBundle.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryScripting.h"
#include "platform/memory/MemoryWorkspace.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <memory>
#include <optional>

// A small desktop for the text-field tests: the in-memory backends installed as the platform, this
// program's own bundle identifier, and builders for applications and text elements.
struct MemoryDesktop
{
    static inline const QString ownBundleIdentifier = QStringLiteral("com.corbrook.tavolinai");

    MemoryDesktop();
    ~MemoryDesktop();

    // Makes the application frontmost (no announcement) and adds its application element.
    RunningApplication frontmost(const QString& name, qint32 pid = 4242, const QString& bundleIdentifier = {});
    RunningApplication frontmostSelf(qint32 pid = 1);

    // A text element under the application of the pid; only the given attributes are set.
    struct Field
    {
        QString role = QStringLiteral("AXTextArea");
        std::optional<QString> value;
        std::optional<CFRange> range;
        std::optional<QPointF> position;
        std::optional<QSizeF> size;
        std::optional<QString> placeholder;
        std::optional<qint64> lineNumber;
    };
    AXUIElement field(qint32 pid, const Field& field);
    // "AXBoundsForRange" of the element: the rectangle for every range, or a failure when none.
    void setBoundsForRange(const AXUIElement& element, std::optional<QRectF> bounds);

    std::shared_ptr<MemoryAccessibility> accessibility = std::make_shared<MemoryAccessibility>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryScripting> scripting =
        std::make_shared<MemoryScripting>(accessibility.get(), pasteboard.get());
    std::shared_ptr<MemoryBundle> bundle =
        std::make_shared<MemoryBundle>(QVariantMap{{QStringLiteral("CFBundleIdentifier"), ownBundleIdentifier}});
};
